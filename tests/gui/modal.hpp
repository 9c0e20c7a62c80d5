// Answers a modal window (message box, file dialog) that an action opens: the
// modal exec blocks the test, so a timer looks for the window while it runs.
#pragma once

#include <QFileDialog>
#include <QWidget>
#include <chrono>
#include <functional>

namespace gui_test {

struct ModalOutcome {
    bool appeared = false;  // a modal window was found while the action ran
    bool closed = true;     // it closed on its own after `answer`; false when it had to be forced
};

// Runs `action`. When a modal window appears, `answer` inspects it and should
// close it. A window still open `timeout` after it appeared is closed by force,
// so a wrong answer fails the test instead of hanging it.
ModalOutcome answer_modal(const std::function<void()>& action, const std::function<void(QWidget&)>& answer,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Answers a file dialog as a user would: types the path into its name field and
// presses Enter (selectFile() is ignored while that field has focus).
void type_into_dialog(QFileDialog& dialog, const QString& path);

}  // namespace gui_test
