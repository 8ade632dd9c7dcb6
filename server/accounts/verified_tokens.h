#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <deque>

namespace kovrat::server {

// Connect tokens already verified, by the SHA-256 digest of their text: a device sends the same token with every
// request for minutes, and checking its P-256 signature each time is most of what a cheap request costs. The
// same bytes always carry the same signature, so a digest that matches is a token that verified; its times are
// judged again at every use by the rule of the full check, and an entry is forgotten RECHECK_SECONDS after it
// was verified, so nothing is trusted for longer than the token's own life or that short while. The cache holds
// at most MAX_ENTRIES (the oldest go first); only tokens that verified are kept, so a flood of bad tokens cannot
// fill it. Safe to use from several threads.
class VerifiedTokens {
public:
    static constexpr int MAX_ENTRIES = 8192;
    static constexpr qint64 RECHECK_SECONDS = 60;

    // The actor `token` proves at `now_seconds`, "" when it proves none.
    QString actor_of(const QByteArray &token, qint64 now_seconds);
    int size() const;

private:
    struct Entry {
        QString actor;
        qint64 issued = 0;
        qint64 expires = 0;
        qint64 verified_at = 0;
    };

    mutable QMutex lock;
    QHash<QByteArray, Entry> entries;
    std::deque<QByteArray> order;  // digests, oldest first
};

}  // namespace kovrat::server
