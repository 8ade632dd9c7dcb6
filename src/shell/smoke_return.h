#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace kovrat {

class MainController;

// The return leg of the smoke training run on a display: once the controller's match has played for
// `PLAY_MS`, it is left as the player's leave button leaves it, and `SETTLE_MS` after the home menu is back the
// line "KOVRAT smoke_training back_at_menu=true" says that the program holds only what the menu needs again
// (the memory benchmark reads the process's figures there).
class SmokeReturn : public QObject {
    Q_OBJECT

public:
    static constexpr int PLAY_MS = 3000;
    static constexpr int SETTLE_MS = 1000;
    static constexpr int POLL_MS = 100;

    explicit SmokeReturn(QObject *parent = nullptr);

    // Follows `controller` from now on (it may be given before its match has started).
    void watch(MainController *controller);
    bool returned() const { return back; }

signals:
    void back_at_menu();

private:
    void _poll();

    QPointer<MainController> watched;
    QTimer poll;
    int played_ms = 0;
    bool left = false;
    bool back = false;
};

}  // namespace kovrat
