// The progress page: the job's status lines above a moving bar, and the way back.
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/main_page.hpp"
#include "app/texts.hpp"

namespace app {
namespace {

QVBoxLayout* stack_in(QWidget& container) {
    auto* layout = new QVBoxLayout(&container);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

}  // namespace

void MainPage::open_progress_page() {
    frame1->hide();
    // A page that was left is never shown again; its console goes with it.
    delete frame2.data();
    frame2 = new QFrame(root);
    qobject_cast<QBoxLayout*>(root->layout())->addWidget(frame2, 1);
    create_p2(*frame2);
    frame2->show();
}

void MainPage::create_p2(QFrame& frame) {
    auto* notebook = new QTabWidget(&frame);
    auto* tab = new QFrame(notebook);
    notebook->addTab(tab, texts::p2_tab.toString());
    stack_in(frame)->addWidget(notebook);

    auto* tab_layout = stack_in(*tab);
    auto* status_frame = new QGroupBox(texts::p2_status.toString(), tab);
    status_frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tab_layout->addWidget(status_frame, 1);

    auto* back = new QPushButton(texts::p2_back.toString(), status_frame);
    back->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(back, &QPushButton::clicked, status_frame, [this] { p2_back_to_p1(); });
    new QVBoxLayout(status_frame);
    status_frame->layout()->addWidget(back);

    console = new status::ConsoleUi(*status_frame);

    // The page takes no input before this returns, and by then the busy flag is 1.
    mission.reset();
    mission = std::make_unique<conversion::Mission>(*this, run_);
    mission->start();

    install_quit_bindings();

    progressbar = new MovingBar(tab);
    progressbar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The status frame has first claim on the height, as it is placed first.
    tab_layout->addWidget(progressbar);
    progressbar->start();
}

void MainPage::p2_back_to_p1() {
    if (a.load() == 0) {
        frame2->hide();
        frame1->show();
        return;
    }
    QMessageBox::information(root, texts::error_title.toString(), texts::p2_busy.toString());
}

}  // namespace app
