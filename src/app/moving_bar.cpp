#include "app/moving_bar.hpp"

namespace app {

MovingBar::MovingBar(QWidget* parent) : QProgressBar(parent) {
    setOrientation(Qt::Horizontal);
    setTextVisible(false);
    setRange(0, 1);
    setValue(0);
}

void MovingBar::start() {
    // An empty range is Qt's busy indicator: a block that moves back and forth.
    setRange(0, 0);
    running_ = true;
}

void MovingBar::stop() {
    setRange(0, 1);
    setValue(0);
    running_ = false;
}

QSize MovingBar::sizeHint() const {
    return {bar_length, QProgressBar::sizeHint().height()};
}

}  // namespace app
