#include "app/text_variable.hpp"

namespace app {

void TextVariable::set(const QString& value) {
    value_ = value;
    // This signal is emitted even when the value is unchanged.
    Q_EMIT changed(value_);
}

}  // namespace app
