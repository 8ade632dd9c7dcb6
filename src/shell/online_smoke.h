#pragma once

#include "core/bots/training_bot.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

namespace kovrat {

class MainController;

// "--smoke-online": the quick match road played without a display, the way a player would take it: sign in to
// the game server, open the quick match page and search 1v1, accept the offer, see the match intro, play 10 s
// of the server's match with a training bot's inputs on the own disc, and leave. One log line per step; the run
// succeeds only when every step happened, in order, before the deadline.
class OnlineSmoke : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 PLAY_MS = 10000;
    static constexpr qint64 DEADLINE_MS = 90000;
    static constexpr int POLL_MS = 50;
    static inline const QStringList STEPS{"admitted", "queued", "offer", "accepted", "intro", "match", "played", "left"};

    explicit OnlineSmoke(MainController &controller, QObject *parent = nullptr);
    void start();
    QStringList done() const { return steps; }

signals:
    // 0 when every step happened, 1 otherwise.
    void finished(int exit_code);

private:
    void _poll();
    void _step(const QString &name);
    void _fail(const QString &why);
    void _drive();

    MainController &controller;
    QTimer *timer;
    QStringList steps;
    qint64 started_ms = 0;
    qint64 match_ms = 0;
    qint64 sequence = 0;
    TrainingBot bot{1};
    bool over = false;
};

}  // namespace kovrat
