#include "gui/modal.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace gui_test {

ModalOutcome answer_modal(const std::function<void()>& action, const std::function<void(QWidget&)>& answer,
                          std::chrono::milliseconds timeout) {
    ModalOutcome outcome;
    QPointer<QWidget> modal;
    QElapsedTimer since_appeared;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (!outcome.appeared) {
            if (active == nullptr) {
                return;
            }
            outcome.appeared = true;
            modal = active;
            since_appeared.start();
            answer(*active);
            return;
        }
        if (modal != nullptr && modal->isVisible() && since_appeared.elapsed() > timeout.count()) {
            outcome.closed = false;
            if (auto* dialog = qobject_cast<QDialog*>(modal.data())) {
                dialog->reject();
            } else {
                modal->close();
            }
        }
    });
    poll.start();
    action();
    poll.stop();
    return outcome;
}

void type_into_dialog(QFileDialog& dialog, const QString& path) {
    // The dialog opens where the last one was (maybe a folder that a finished test removed) and loads
    // folders in the background: a folder that finishes loading may change the name field or open a
    // completion list that takes the Enter. Open the file's folder first, and type again if the dialog
    // stays open.
    const QFileInfo file(path);
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(buttons, nullptr);
    QPushButton* open = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    dialog.setDirectory(file.absolutePath());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->index(file.absoluteFilePath()).isValid(); }, 10000));

    for (int attempt = 0; attempt < 5 && dialog.isVisible(); ++attempt) {
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, path);
        // Not ready yet is not fatal: the next attempt types again, and answer_modal fails a dialog that stays.
        [[maybe_unused]] const bool enabled = QTest::qWaitFor([open] { return open->isEnabled(); }, 2000);
        if (QCompleter* completer = name->completer(); completer != nullptr && completer->popup() != nullptr) {
            completer->popup()->hide();
        }
        QTest::keyClick(name, Qt::Key_Return);
        [[maybe_unused]] const bool closed = QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 2000);
    }
}

}  // namespace gui_test
