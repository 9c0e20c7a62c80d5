/*
 * Accepts a drag only when it carries exactly one local .xlsx or .xls file, and hands that file's
 * path to a callback when it is dropped. dropped_workbook does the check, and FileDrop runs it as
 * an event filter on the target widget, which is also its Qt parent.
 */
#include "app/file_drop.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <utility>

namespace app {

std::optional<QString> dropped_workbook(const QMimeData& mime) {
    const QList<QUrl> urls = mime.urls();
    // Several URLs, or a single URL that is not a local file, are refused.
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    // The form the file dialog answers in: '/' separators on every platform.
    const QString path = urls.front().toLocalFile();
    const QFileInfo file(path);
    const QString suffix = file.suffix().toLower();
    // isFile is false for folders and for paths that do not exist.
    if (!file.isFile() || (suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("xls"))) {
        return std::nullopt;
    }
    return path;
}

FileDrop::FileDrop(QWidget& target, std::function<void(const QString&)> chosen)
    : QObject(&target), chosen_(std::move(chosen)) {
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData() != nullptr && dropped_workbook(*drag->mimeData())) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        // Returning true consumes the event, so the widget never handles the drag itself.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto path = drop->mimeData() != nullptr ? dropped_workbook(*drop->mimeData()) : std::nullopt;
        if (path) {
            drop->acceptProposedAction();
            chosen_(*path);
        } else {
            drop->ignore();
        }
        return true;
    }
    // All other events pass on unchanged.
    default: return QObject::eventFilter(watched, event);
    }
}

}  // namespace app
