// The selection page: pick a workbook, then start the conversion.
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/file_drop.hpp"
#include "app/main_page.hpp"
#include "app/texts.hpp"

namespace app {
namespace {

// Widths are counted in the font's average character width.
int characters(const QWidget& widget, int count) {
    return widget.fontMetrics().averageCharWidth() * count;
}

// Empty space above and below a widget inside its grid cell.
QLayout* padded(QWidget* widget, int space) {
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, space, 0, space);
    box->addWidget(widget);
    return box;
}

}  // namespace

void MainPage::create_p1(QFrame& frame) {
    auto* grid = new QGridLayout(&frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto* heading = new QLabel(texts::p1_heading.toString(), &frame);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addLayout(padded(heading, 20), 1, 0, Qt::AlignLeft);

    auto* prompt = new QLabel(texts::p1_prompt.toString(), &frame);
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addLayout(padded(prompt, 5), 2, 0, Qt::AlignLeft);

    auto* path_field = new QLineEdit(&frame);
    path_field->setEnabled(false);
    // A line edit takes text drops of its own; a file dropped on it goes to the page.
    path_field->setAcceptDrops(false);
    path_field->setFixedWidth(characters(*path_field, 49));
    path_field->setText(file_path.value());
    QObject::connect(&file_path, &TextVariable::changed, path_field, &QLineEdit::setText);
    grid->addWidget(path_field, 3, 0);

    auto* browse = new QPushButton(texts::p1_browse.toString(), &frame);
    browse->setMinimumWidth(characters(*browse, 9));
    QObject::connect(browse, &QPushButton::clicked, &frame, [this] { p1_selectPath(); });
    grid->addWidget(browse, 3, 1, Qt::AlignRight);

    auto* convert = new QPushButton(texts::p1_convert.toString(), &frame);
    convert->setMinimumWidth(characters(*convert, 40));
    QObject::connect(convert, &QPushButton::clicked, &frame, [this] { p1_next_page(); });
    grid->addLayout(padded(convert, 30), 6, 0, Qt::AlignRight);

    new FileDrop(frame, [this](const QString& path) { file_path.set(path); });
}

void MainPage::p1_selectPath() {
    // A cancelled dialog answers the empty text, which clears an earlier choice.
    file_path.set(QFileDialog::getOpenFileName(nullptr, QString(), QString(), texts::p1_file_filters.toString()));
}

void MainPage::p1_next_page() {
    if (!file_path.value().isEmpty()) {
        open_progress_page();
        return;
    }
    QMessageBox::information(root, texts::error_title.toString(), texts::p1_no_file.toString());
}

}  // namespace app
