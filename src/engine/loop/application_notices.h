#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace kovrat {

// The platform's application notifications as signals: pause and resume (the application goes to the
// background and comes back), focus lost and gained, the back button and the window's close request.
//
// On the desktop a hidden or suspended application counts as paused and an inactive one as unfocused; going
// to the background also loses focus, and coming back resumes before it regains focus. Back is the phone's
// back key or Escape (a press, not an auto-repeat); the key event goes on to the widgets. A close request on
// a watched window is held back: the window stays open and close_requested is emitted, because the program
// ends only through its own quit sequence.
class ApplicationNotices : public QObject {
    Q_OBJECT

public:
    explicit ApplicationNotices(QObject *parent = nullptr);
    ~ApplicationNotices() override;

    // Turns the close requests of this top-level window into close_requested.
    void watch_window(QWidget *window);

    bool is_paused() const { return in_background; }
    bool is_focused() const { return focused; }

    // A state change as the platform reports it (QGuiApplication::applicationStateChanged is connected here).
    void handle_application_state(Qt::ApplicationState state);

signals:
    void paused();
    void resumed();
    void focus_lost();
    void focus_gained();
    void back_requested();
    void close_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window;
    bool in_background = false;
    bool focused = true;
};

}  // namespace kovrat
