// A text value that widgets can follow: every change is announced.
#pragma once

#include <QObject>
#include <QString>

namespace app {

class TextVariable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& value() const { return value_; }
    void set(const QString& value);

Q_SIGNALS:
    void changed(const QString& value);

private:
    QString value_;
};

}  // namespace app
