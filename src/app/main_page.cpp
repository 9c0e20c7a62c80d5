#include "app/main_page.hpp"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

#include "app/texts.hpp"
#include "app/window_geometry.hpp"

namespace app {
namespace {

QSize primary_screen_size() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The whole screen, task bar included, as the window system counts it.
    return screen != nullptr ? screen->geometry().size() : QSize(window_width, window_height);
}

}  // namespace

MainPage::MainPage(QWidget& root_window, conversion::JobRunner run) : root(&root_window), run_(std::move(run)) {
    // However the window goes, a job waiting on it must be let go.
    QObject::connect(root, &QObject::destroyed, &file_path, [this] { gui_.close(); });
    root->setWindowTitle(texts::window_title.toString());
    apply_geometry(*root, window_geometry(primary_screen_size()));

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frame1 = new QFrame(root);
    // Top, centred, at its natural size.
    layout->addWidget(frame1, 0, Qt::AlignTop | Qt::AlignHCenter);
    create_p1(*frame1);
    a.store(0);
}

MainPage::~MainPage() {
    // The job must not wait on a window that no longer answers.
    gui_.close();
    mission.reset();
    // The hold goes after the job and after the watcher that would put it back.
    delete quit_bindings_.data();
    interrupt_hold_.reset();
}

void MainPage::_quit() {
    gui_.close();
    if (root != nullptr) {
        root->hide();
    }
    QCoreApplication::exit(0);
}

std::optional<std::string> MainPage::read_file_path() {
    return gui_.call<std::string>([this] { return file_path.value().toStdString(); });
}

void MainPage::stop_progressbar() {
    gui_.run([this] {
        if (progressbar != nullptr) {
            progressbar->stop();
        }
    });
}

void MainPage::install_quit_bindings() {
    if (!interrupt_hold_) {
        interrupt_hold_.emplace();
    }
    // Only one set at a time: the newest page's replaces the earlier one.
    delete quit_bindings_.data();
    quit_bindings_ = new QuitBindings(*root, [this] { _quit(); });
}

}  // namespace app
