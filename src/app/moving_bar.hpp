// The progress page's indeterminate bar: it moves until stopped and says
// whether it is moving (a QProgressBar alone does not).
#pragma once

#include <QProgressBar>

namespace app {

inline constexpr int bar_length = 200;

class MovingBar : public QProgressBar {
    Q_OBJECT
public:
    explicit MovingBar(QWidget* parent);

    void start();
    void stop();
    bool is_running() const { return running_; }

    QSize sizeHint() const override;

private:
    bool running_ = false;
};

}  // namespace app
