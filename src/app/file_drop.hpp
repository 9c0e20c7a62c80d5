// Dropping one workbook file on the selection page chooses it, as the browse
// action would. Several files, a folder or a file of another kind are refused.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace app {

// The one .xlsx or .xls file (extension compared without case, as the file
// dialog's filters are) that `mime` carries, or nothing.
std::optional<QString> dropped_workbook(const QMimeData& mime);

// Lets `target` take drops; `chosen` gets the path of a dropped workbook.
class FileDrop : public QObject {
public:
    FileDrop(QWidget& target, std::function<void(const QString&)> chosen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> chosen_;
};

}  // namespace app
