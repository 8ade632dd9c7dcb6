#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QTimer;

namespace kovrat {

class EOSIdentity;
class ServerResults;

// Remembers each abandoned matchmade server match (its MatchHint, in [match_recovery] "outcomes" of the
// settings file, at most 20), asks the server's match history how it ended and, when the player lost it by
// leaving, hands that entry over once (ready_to_show); matches that ended any other way are forgotten
// silently. A hint the history never shows is asked for at most MAX_CHECKS times in a run, then left alone
// (it stays stored until newer hints push it out), so a lost record does not poll the server forever.
class MatchReturnNotice : public QObject {
    Q_OBJECT

public:
    static constexpr int MAX_HINTS = 20;
    static constexpr int TICK_MS = 5000;
    static constexpr int MAX_CHECKS = 60;
    static constexpr const char *SECTION = "match_recovery";
    static constexpr const char *KEY = "outcomes";

    explicit MatchReturnNotice(QObject *parent = nullptr);
    ~MatchReturnNotice() override;

    QVariantMap target;
    QVariantMap result;
    QString path;  // the settings file

    void remember(const QVariantMap &hint);
    void bind(EOSIdentity *provider, const QString &origin);
    void check_now();
    void acknowledge();
    void accept_history();

    ServerResults &history() { return *own_history; }

signals:
    void ready_to_show();

private:
    QVariantList _hints() const;
    bool _ours(const QVariantMap &hint) const;

    ServerResults *own_history;
    QPointer<EOSIdentity> identity;
    QString address;
    QTimer *timer;
    QHash<QString, int> checks;  // fetches made for a hint's result id without finding it
    QString fetched_for;         // the result id the fetch in flight asks about
};

}  // namespace kovrat
