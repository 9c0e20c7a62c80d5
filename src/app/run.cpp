#include "app/run.hpp"

#include <QApplication>
#include <QWidget>
#include <memory>

#include "app/main_page.hpp"
#include "app/platform_look.hpp"
#include "logging/program_logging.hpp"

namespace app {

int run(int& argc, char** argv, const RunHooks& hooks) {
    logging::configure_program_logging();

    const QApplication application(argc, argv);
    use_platform_look();
    auto root = std::make_unique<QWidget>();
    MainPage main_page(*root, hooks.run_job);
    root->show();
    if (hooks.on_ready) {
        hooks.on_ready(main_page);
    }
    const int status = QApplication::exec();

    // The window goes with everything in it; a running job carries on without
    // it, and `main_page` waits for that job as it goes.
    root.reset();
    return status;
}

}  // namespace app
