// The window's controller: builds the two pages into the main window, moves
// between them, starts the conversion job and quits. It holds the state that
// the pages and the job share.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "app/gui_call.hpp"
#include "app/interrupt_watcher.hpp"
#include "app/moving_bar.hpp"
#include "app/quit_bindings.hpp"
#include "app/text_variable.hpp"
#include "conversion/mission.hpp"
#include "conversion/window_job.hpp"
#include "status/console_ui.hpp"

namespace app {

class MainPage final : public conversion::Controller {
public:
    // Builds the selection page into `root`. `run` is the job that each progress page starts.
    explicit MainPage(QWidget& root, conversion::JobRunner run = conversion::run_job);
    MainPage(const MainPage&) = delete;
    MainPage& operator=(const MainPage&) = delete;
    MainPage(MainPage&&) = delete;
    MainPage& operator=(MainPage&&) = delete;
    // Waits for a running job.
    ~MainPage();

    // The selection page.
    void create_p1(QFrame& frame);
    void p1_selectPath();  // NOLINT(readability-identifier-naming): the browse action's given name
    void p1_next_page();

    // The progress page.
    void create_p2(QFrame& frame);
    void p2_back_to_p1();

    // Hides the window at once and ends the event loop with status 0. A running
    // job goes on without the window; the process waits for it.
    void _quit();  // NOLINT(readability-identifier-naming): the quit operation's given name

    // The job's side, reached from its thread.
    std::atomic<int>& busy_flag() override { return a; }
    std::optional<std::string> read_file_path() override;
    void stop_progressbar() override;

    QPointer<QWidget> root;
    TextVariable file_path;
    QPointer<QFrame> frame1;
    QPointer<QFrame> frame2;
    QPointer<status::ConsoleUi> console;
    std::unique_ptr<conversion::Mission> mission;
    QPointer<MovingBar> progressbar;
    std::atomic<int> a{0};

private:
    void open_progress_page();
    void install_quit_bindings();

    // From the first progress page until the job has been joined.
    std::optional<InterruptHold> interrupt_hold_;
    conversion::JobRunner run_;
    GuiCall gui_;
    QPointer<QuitBindings> quit_bindings_;
};

}  // namespace app
