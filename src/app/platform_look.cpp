#include "app/platform_look.hpp"

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QStyleFactory>

namespace app {

void use_platform_look() {
#ifdef Q_OS_WIN
    if (QStyle* style = QStyleFactory::create(QStringLiteral("windowsvista"))) {
        QApplication::setStyle(style);
    }
    // The system's message font draws Chinese through fallbacks; the Chinese UI font reads better.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"), font.family()});
    QApplication::setFont(font);
#endif
}

}  // namespace app
