#pragma once

#include "server/accounts/account_face.h"
#include "server/server_route.h"

#include <QList>
#include <QVariantMap>

#include <optional>

namespace kovrat::server {

// POST /club: {"action": "get"} the caller's club view; "create" {"name", "color", "crest"} founds a club the
// caller leads; "invite" {"username"} (leader only) invites a player; "accept" / "decline" {"club"} answer an
// invitation; "remove" {"account"} (leader only) removes a member; "leave" leaves the club (the longest member
// leads on; the last one's leaving closes it). A club holds at most MAX_MEMBERS. Every request acts for the
// account the connect token proves; whether it may lead is checked against that account, never a value of the
// body. A success answers the ClubView {"schema": 1, "account", "club": {} or {"name", "color", "crest",
// "leader", "members": [{"username", "account"}]}, "invites": [{"id", "name", "color"}]}; a refusal
// {"error": CODE}: 400 CLUB_INVALID, 403 PROFILE_REQUIRED (no username yet), TERMS_REQUIRED, CLUB_LEADER_REQUIRED,
// 404 PLAYER_NOT_FOUND, 409 CLUB_NAME_TAKEN, ALREADY_IN_CLUB, CLUB_FULL, CLUB_INVITE_EXPIRED, CLUB_INVITE_LIMIT,
// 503 ACCOUNTS_UNAVAILABLE.
class ClubFace {
public:
    static constexpr qint64 MAX_BODY_BYTES = 1024;
    static constexpr int MAX_MEMBERS = 24;
    static constexpr int MIN_NAME = 3;
    static constexpr int MAX_NAME = 22;
    static constexpr int MAX_PENDING_INVITES = 24;  // a club's unanswered invitations
    static constexpr int MAX_INVITES_SHOWN = 10;    // a player's invitations in its view
    static constexpr qint64 INVITE_SECONDS = 7 * 24 * 3600;
    static const QStringList &colors();
    static const QStringList &crests();

    explicit ClubFace(AccountFace &accounts);
    QList<ServerRoute> routes();

private:
    ServerReply _handle(const ServerRequest &request);
    ServerReply _create(const QVariantMap &body, const Account &caller, const QString &club);
    ServerReply _invite(const QVariantMap &body, const Account &caller, const QString &club);
    ServerReply _answer(const QVariantMap &body, const Account &caller, const QString &club, bool accept);
    ServerReply _remove(const QVariantMap &body, const Account &caller, const QString &club);
    ServerReply _leave(const Account &caller, const QString &club);
    // The caller's club id, "" when none; nothing when storage fails.
    std::optional<QString> _club_of(const QString &account) const;
    std::optional<QString> _leader_of(const QString &club) const;
    std::optional<qint64> _members(const QString &club) const;
    std::optional<QVariantMap> _view(const Account &caller) const;

    AccountFace &accounts;
};

}  // namespace kovrat::server
