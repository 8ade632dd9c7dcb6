#pragma once

#include "server/accounts/account_face.h"
#include "server/server_route.h"

#include <QList>
#include <QVariantMap>

namespace kovrat::server {

// POST /player-card: {"get": ""} the caller's own card, {"get": account code} another player's card,
// {"search": name} up to 12 players whose name begins with it (case-folded), {"avatar", "bio", "title"} or
// {"frame"} to change the caller's own card. A card is {"schema": 1, "card": {"account", "username", "avatar",
// "bio", "title", "wins", "titles", "frame"}}: the six titles and the six frames unlock with matchmade wins.
// Refusals: 400 BAD_REQUEST, 403 TERMS_REQUIRED (an edit before the current terms are accepted), TITLE_LOCKED or
// FRAME_LOCKED, 404 NOT_FOUND (no such player).
class PlayerCardFace {
public:
    static constexpr qint64 MAX_BODY_BYTES = 2048;
    static constexpr int MAX_BIO = 120;
    static constexpr int MAX_SEARCH_ROWS = 12;

    struct Unlock {
        const char *id;
        const char *label;
        qint64 required;
    };
    static const QList<Unlock> &titles();
    static const QList<Unlock> &frames();
    static bool valid_avatar(const QString &id);

    explicit PlayerCardFace(AccountFace &accounts);
    QList<ServerRoute> routes();

private:
    ServerReply _handle(const ServerRequest &request);
    ServerReply _edit(const QVariantMap &body, const QString &account_id);
    static QVariantMap _card(const Account &account);

    AccountFace &accounts;
};

}  // namespace kovrat::server
