// The three ways out once a progress page exists: the window's close request,
// Control+Q anywhere in the window, and SIGINT. Each runs `quit` on the GUI
// thread. The bindings live as long as this object (a child of the window).
#pragma once

#include <QObject>
#include <QPointer>
#include <QShortcut>
#include <functional>

class QWidget;

namespace app {

class QuitBindings : public QObject {
    Q_OBJECT
public:
    QuitBindings(QWidget& root, std::function<void()> quit);
    QuitBindings(const QuitBindings&) = delete;
    QuitBindings& operator=(const QuitBindings&) = delete;
    QuitBindings(QuitBindings&&) = delete;
    QuitBindings& operator=(QuitBindings&&) = delete;
    ~QuitBindings() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& root_;
    std::function<void()> quit_;
    // A shortcut must be the window's child to act in it, so it is removed by hand.
    QPointer<QShortcut> shortcut_;
};

}  // namespace app
