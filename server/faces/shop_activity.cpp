// Sections:
//   1. offers and odds
//   2. missions
//   3. operations: chests, boosts and extras bought, chests opened, bonus cards switched
//   4. the reply
#include "server/faces/shop_activity.h"

#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "server/accounts/account_face.h"
#include "server/faces/market_face.h"
#include "server/faces/shop_face.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>

namespace kovrat::server {

namespace {

// Answers the shop's activity requests: handles() recognises a body, handle() picks the operation,
// and a successful operation ends in _activity(), which builds the whole state anew from the
// account store and the served market. Chest offers are computed on demand, never stored; the id
// hashed from their contents lets buying and opening check that the client saw the same prizes.
// Operations that change something write their effect and their record in one transaction, and
// buying, opening and switching look up the request id first. Reading the state is not passive,
// since _missions() pays rewards that have fallen due.
struct Tier {
    const char *id;
    qint64 weight;
    qint64 bound;  // the highest list price of the tier before scaling; 0: no bound
};
// The tiers follow the market's rarity bounds of the list price (scaled by 7 from catalogue revision 9 on).
const Tier TIERS[] = {{"common", 700, 180}, {"rare", 220, 300}, {"epic", 65, 449}, {"legendary", 15, 0}};

// Any kind not named here, "chest" and "chest_daily" among them, draws from all market categories.
QStringList chest_categories(const QString &kind) {
    if (kind == u"chest_field") return {"disk", "ball", "arena"};
    if (kind == u"chest_fx") return {"celebration", "trail", "impact", "goal"};
    return CosmeticCatalog::MARKET_CATEGORIES;
}

// Strips the four characters of "_pro", so "disk_pro" and "disk" share the family "disk".
// boost_state() picks the effect by family, and _bonus() allows one active card per family.
QString family(const QString &kind) { return kind.endsWith(u"_pro") ? kind.chopped(4) : kind; }

ServerReply refused(int status, const char *code) { return ServerReply::error(status, code); }

}  // namespace

// "chest" has to stay first, because _activity() sends the first offer as the reply's "chest".
// "chest_daily" is absent because it is earned by missions: _buy() sells only what extra_price()
// knows, while _open() admits it by name.
const QStringList ShopActivity::CHEST_KINDS{"chest", "chest_field", "chest_fx"};
// The "_pro" suffix carries meaning: boost_state() and family() read it from the kind's text.
const QStringList ShopActivity::BOOST_KINDS{"disk", "victory", "ranked", "disk_pro", "victory_pro", "ranked_pro"};

// Both arguments are kept as references, so they must outlive this object.
ShopActivity::ShopActivity(AccountFace &accounts, MarketFace &market) : accounts(accounts), market(market) {}

// One known key is enough here; the exact shape of the body is checked later by each operation.
// handle() sends whatever it does not recognise to _bonus(), so a key added here needs its own
// branch there.
bool ShopActivity::handles(const QVariantMap &body) {
    for (const char *key : {"activity", "guide_reward", "buy_extra", "open_owned", "bonus_card"}) {
        if (body.contains(QLatin1String(key))) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Offers and odds

std::optional<MarketCatalog> ShopActivity::_catalog() {
    // The catalogue is returned by value, so a caller can keep a pointer into its own copy for the
    // rest of the request. No served market gives nullopt, which chest_offer() takes as a null
    // pointer and the replies show as revision 0.
    std::optional<MarketFace::Served> served = market.served();
    if (!served) return std::nullopt;
    return served->catalog;
}

// Depends on its arguments alone, so the same market, kind and owned items give the same id each
// time. _buy() and _open() rely on this when they rebuild the offer and compare its id with the
// one the client sent.
QVariantMap ShopActivity::chest_offer(const QString &kind, const MarketCatalog *catalog, const QStringList &owned) {
    const QStringList categories = chest_categories(kind);
    QList<QVariantList> tiers(std::size(TIERS));
    // From revision 9 the tier bounds become 1260, 2100 and 3143. A price of 1300 is then rare,
    // while under an older revision it would be legendary.
    const qint64 scale = catalog && catalog->revision >= 9 ? 7 : 1;
    if (catalog) {
        for (const MarketOffer &offer : catalog->offers) {
            const QString category = offer.id.section(u':', 0, 0);
            // The category is the text of the id before its first colon. Items already owned are
            // left out, so a chest's contents shrink as the collection grows and its offer id
            // changes with them.
            if (!offer.listed || offer.price <= 0 || !categories.contains(category) || owned.contains(offer.id)) continue;
            // A bound belongs to its own tier: unscaled, 180 is still common and 181 is rare. The
            // search stops at the last tier without comparing its bound, so the 0 there is never
            // used as a limit.
            std::size_t tier = 0;
            while (tier + 1 < std::size(TIERS) && offer.price > TIERS[tier].bound * scale) ++tier;
            tiers[qsizetype(tier)].append(offer.id);
        }
    }
    QVariantList shown;
    qint64 total = 0;
    // The hash covers the revision, the kind and the prize ids in tier order, and within a tier in
    // catalogue order. Reordering the catalogue's offers can therefore change the id even when the
    // prizes are the same.
    QByteArray contents = QByteArray::number(catalog ? catalog->revision : 0) + kind.toLatin1();
    for (std::size_t i = 0; i < std::size(TIERS); ++i) {
        const QVariantList &items = tiers[qsizetype(i)];
        // An empty tier adds no weight, so the others share its chance. With only common and rare
        // prizes left the total is 920, and common comes up 700 times in 920, about 76 percent. It
        // also means that a listed tier has at least one item, which _draw() needs.
        if (items.isEmpty()) continue;
        total += TIERS[i].weight;
        shown.append(QVariantMap{{"id", TIERS[i].id}, {"weight", TIERS[i].weight}, {"count", items.size()},
                                 {"items", items}});
        for (const QVariant &item : items) contents += '|' + item.toString().toUtf8();
    }
    // The offer names its contents: another set of prizes is another offer.
    const QString id = kind + u'-' +
                       QString::fromLatin1(QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex().left(16));
    // A total weight of 0 means that nothing is left to win. _buy() then refuses the sale, while
    // _open() still accepts a chest already held and _draw() pays the empty reward.
    QVariantMap offer{{"id", id},          {"kind", kind},   {"price", CHEST_COINS}, {"total_weight", total},
                      {"tiers", shown},    {"empty_reward", EMPTY_CHEST_COINS}};
    // For the other kinds the key is missing, which _draw() reads as 0 and so skips the rename
    // card roll.
    if (kind == u"chest") offer.insert("rename_card_per_mille", RENAME_CARD_PER_MILLE);
    return offer;
}

// Does not check the kind: an unknown one would get the plain values of 5 matches and 25 percent.
// extra_price() tests BOOST_KINDS before it asks for a price here.
QVariantMap ShopActivity::boost_state(const QString &kind) {
    const bool pro = kind.endsWith(u"_pro");
    QVariantMap state{{"remaining", pro ? 10 : 5}, {"price", pro ? 300 : 150}};
    if (family(kind) == u"ranked") {
        state.insert("marks", pro ? 2 : 1);
    } else {
        state.insert("percent", pro ? 50 : 25);
    }
    return state;
}

// An empty map means that the product is not sold at all, and a price of 0 that it is not sold in
// that currency; _buy() answers PRODUCT_UNAVAILABLE to both. The rename card is thus for hearts
// only.
QVariantMap ShopActivity::extra_price(const QString &product) {
    if (CHEST_KINDS.contains(product)) return {{"coins", CHEST_COINS}, {"hearts", CHEST_HEARTS}};
    if (product == u"rename_card") return {{"coins", 0}, {"hearts", RENAME_CARD_HEARTS}};
    if (BOOST_KINDS.contains(product)) {
        const qint64 coins = boost_state(product).value("price").toLongLong();
        // A boost costs a tenth of its coins in hearts: 150 coins or 15 hearts, 300 coins or 30
        // hearts.
        return {{"coins", coins}, {"hearts", coins / 10}};
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------
// Missions

std::optional<QVariantList> ShopActivity::_missions(const QString &account_id, QVariantMap &progress) {
    // Progress is counted afresh from the match records on each call; only the granted milestones
    // are stored. A reward is paid when the state is read during its period, because a later call
    // counts the new day or week. Any storage failure returns nullopt, and the caller then answers
    // 503.
    AccountStore &store = accounts.store();
    const auto records = store.records(account_id);
    if (!records) return std::nullopt;
    const qint64 now = accounts.now();
    // The clock is moved to Turkish time to find midnight and Monday, and the result is moved back
    // so that it compares directly with a record's "ended". At 22:00 UTC it is 01:00 in Turkey, so
    // the day began at 21:00 UTC, one hour ago.
    const qint64 local = now + TURKISH_OFFSET_S;
    const qint64 day_start = local - local % 86400 - TURKISH_OFFSET_S;
    // 1970-01-01 was a Thursday: the Turkish week starts on the Monday three days later.
    const qint64 week_start = local - (local - 4 * 86400) % (7 * 86400) - TURKISH_OFFSET_S;
    struct Count {
        qint64 contributions = 0, goals = 0, wins = 0;
    } day, week;
    for (const QVariant &value : *records) {
        const QVariantMap entry = value.toMap();
        // Matches that ended for any other reason count towards no mission.
        if (entry.value("reason").toString() != u"normal") continue;
        const qint64 ended = entry.value("ended").toLongLong();
        // A record with the player's own goals and assists counts them: a contribution is a goal or an assist,
        // and a win counts when the player contributed to it. An older record without them counts the team's
        // goals and the match itself.
        const QVariantList stats = entry.value("stats").toList();
        // The list holds goals, then assists: 2 and 1 give 2 goals and 3 contributions. A list of
        // any other length is treated like a missing one.
        const bool own = stats.size() == 2;
        const qint64 goals = own ? stats.at(0).toLongLong()
                                 : entry.value("team").toInt() == 0 ? entry.value("red").toLongLong() : entry.value("blue").toLongLong();
        const qint64 contributions = own ? stats.at(0).toLongLong() + stats.at(1).toLongLong() : 1;
        const bool win = entry.value("outcome").toString() == u"win" && contributions > 0;
        // Each period is tested on its own, so a match of today counts for the day and for the
        // week. One that ended exactly at the start of a period belongs to it.
        for (auto [start, count] : {std::pair{day_start, &day}, std::pair{week_start, &week}}) {
            if (ended < start) continue;
            count->contributions += contributions;
            count->goals += goals;
            count->wins += win ? 1 : 0;
        }
    }
    // The targets stand in the order of the metrics below: contributions, goals, wins. The letter
    // in the period keeps daily and weekly rewards apart on a Monday, when both periods start at
    // the same second.
    const struct Group {
        const char *kind;
        const Count &count;
        qint64 targets[3];
        qint64 coins;
        QString period;
    } groups[] = {{"daily", day, {3, 5, 1}, 40, QStringLiteral("d%1").arg(day_start)},
                  {"weekly", week, {15, 20, 5}, 150, QStringLiteral("w%1").arg(week_start)}};
    QVariantList missions;
    for (const Group &group : groups) {
        const qint64 counts[3] = {group.count.contributions, group.count.goals, group.count.wins};
        const char *metrics[3] = {"contributions", "goals", "wins"};
        double ratio = 0.0;
        for (int i = 0; i < 3; ++i) {
            missions.append(QVariantMap{{"kind", group.kind}, {"metric", metrics[i]}, {"progress", counts[i]},
                                        {"target", group.targets[i]}});
            // Each metric is capped at its target, so a surplus in one cannot make up for another.
            // A day with 3 contributions, 1 goal and 1 win gives (1 + 0.2 + 1) / 3, which is 73
            // percent and earns the first milestone only.
            ratio += std::min(1.0, double(counts[i]) / double(group.targets[i]));
        }
        // The fraction is cut off, not rounded, so 100 is reached only when all three targets are
        // met.
        const qint64 percent = qint64(ratio / 3.0 * 100.0);
        QVariantList milestones;
        for (const qint64 mark : {qint64(50), qint64(100)}) {
            const bool reached = percent >= mark;
            if (reached) {
                // A milestone's reward is granted once per period, in the same transaction as its record.
                AccountStore::Transaction transaction(store.connection());
                auto known = store.run(QStringLiteral("SELECT 1 FROM shop_mission_rewards WHERE account = ? AND "
                                                      "period = ? AND milestone = ?"),
                                       {account_id, group.period, mark});
                if (!transaction.begun() || !known) return std::nullopt;
                if (!known->next()) {
                    // The query is finished before the writes that follow, so that no open cursor
                    // is left on the connection.
                    known->finish();
                    // The full milestone gives one "chest_daily" for the day and for the week
                    // alike; the half milestone gives the group's coins, 40 or 150.
                    const bool granted =
                        mark == 100 ? _add_stock(account_id, QStringLiteral("chest_daily"), 1)
                                    : _add_coins(account_id, group.coins);
                    if (!granted || !store.run(QStringLiteral("INSERT INTO shop_mission_rewards (account, period, "
                                                              "milestone, granted_at) VALUES (?, ?, ?, ?)"),
                                               {account_id, group.period, mark, now}) ||
                        !transaction.commit()) {
                        return std::nullopt;
                    }
                }
            }
            milestones.append(QVariantMap{{"percent", mark}, {"earned", reached},
                                          {"reward", mark == 100 ? QVariant(QStringLiteral("chest")) : QVariant(group.coins)}});
        }
        progress.insert(group.kind, QVariantMap{{"percent", std::min<qint64>(100, percent)}, {"milestones", milestones}});
    }
    return missions;
}

// ---------------------------------------------------------------------------------------------------------
// Operations

ServerReply ShopActivity::handle(const QVariantMap &body, const QString &account_id) {
    // The first key found decides the operation, in this order. The exact key checks then refuse a
    // body that mixes two of them.
    if (body.contains("activity")) {
        if (!Strict::exact_keys(body, {"activity"}) || body.value("activity") != QVariant(true)) return refused(400, "BAD_REQUEST");
        return _activity(account_id, QString());
    }
    if (body.contains("guide_reward")) {
        if (!Strict::exact_keys(body, {"guide_reward"}) || body.value("guide_reward") != QVariant(true)) {
            return refused(400, "BAD_REQUEST");
        }
        return _guide(account_id);
    }
    if (body.contains("buy_extra")) return _buy(body, account_id);
    if (body.contains("open_owned")) return _open(body, account_id);
    return _bonus(body, account_id);
}

// Has three outcomes that callers must keep apart: nullopt when the storage failed, an empty
// string for a new request id, and any other text for an operation already done.
std::optional<QString> ShopActivity::_earlier(const QString &account_id, const QString &request_id) {
    auto query = accounts.store().run(
        QStringLiteral("SELECT won FROM shop_operations WHERE account = ? AND request_id = ?"), {account_id, request_id});
    if (!query) return std::nullopt;
    return query->next() ? query->value(0).toString() : QString();
}

// Call this inside the operation's transaction, so that the id is stored only together with its
// effect. Ids are looked up by account alone, not by operation, so an id used for a purchase also
// counts as a repeat when opening a chest.
bool ShopActivity::_remember(const QString &account_id, const QString &request_id, const QString &won) {
    // A request that won nothing is stored with "-", so that a repeat of it is known as one.
    return bool(accounts.store().run(
        QStringLiteral("INSERT INTO shop_operations (account, request_id, won, done_at) VALUES (?, ?, ?, ?)"),
        {account_id, request_id, won.isEmpty() ? QStringLiteral("-") : won, accounts.now()}));
}

// With the balance 50 below the limit, adding 200 leaves it exactly at the limit and the rest is
// dropped.
bool ShopActivity::_add_coins(const QString &account_id, qint64 coins) {
    // Capped at the wallet's limit, in SQL both storage drivers run.
    return bool(accounts.store().run(
        QStringLiteral("UPDATE accounts SET coins = CASE WHEN coins + ? > ? THEN ? ELSE coins + ? END WHERE id = ?"),
        {coins, ShopFace::MAX_BALANCE, ShopFace::MAX_BALANCE, coins, account_id}));
}

// An account without a row for the kind holds 0; nullopt is kept for a storage failure.
std::optional<qint64> ShopActivity::_stock(const QString &account_id, const QString &kind) {
    auto query = accounts.store().run(QStringLiteral("SELECT count FROM shop_chests WHERE account = ? AND kind = ?"),
                                      {account_id, kind});
    if (!query) return std::nullopt;
    return query->next() ? query->value(0).toLongLong() : 0;
}

// The condition in the UPDATE tests the count again at the moment of writing, so it cannot drop
// below zero even if it changed after the read. When no row was updated and the delta is not
// negative, the row does not exist yet and is inserted.
bool ShopActivity::_add_stock(const QString &account_id, const QString &kind, qint64 delta) {
    const std::optional<qint64> held = _stock(account_id, kind);
    if (!held || *held + delta < 0) return false;
    AccountStore &store = accounts.store();
    auto changed = store.run(QStringLiteral("UPDATE shop_chests SET count = count + ? WHERE account = ? AND kind = ? "
                                            "AND count + ? >= 0"),
                             {delta, account_id, kind, delta});
    if (!changed) return false;
    if (changed->numRowsAffected() == 1) return true;
    if (delta < 0) return false;
    return bool(store.run(QStringLiteral("INSERT INTO shop_chests (account, kind, count) VALUES (?, ?, ?)"),
                          {account_id, kind, delta}));
}

// Grants the prize as well as choosing it, so it must run inside the transaction that also takes
// the chest. Returns the text that is stored and shown as won; nullopt means that the caller must
// not commit.
std::optional<QString> ShopActivity::_draw(const QString &account_id, const QVariantMap &offer) {
    AccountStore &store = accounts.store();
    QRandomGenerator *random = QRandomGenerator::system();
    const qint64 per_mille = offer.value("rename_card_per_mille").toLongLong();
    // The roll runs from 0 to 999, so a value of 1 per mille wins on 0 alone. It comes before the
    // test for an empty chest, so a plain chest with no items left can still give the card.
    if (per_mille > 0 && qint64(random->bounded(1000)) < per_mille) {
        if (!store.run(QStringLiteral("UPDATE accounts SET rename_cards = rename_cards + 1 WHERE id = ?"), {account_id})) {
            return std::nullopt;
        }
        return QStringLiteral("card:rename_card");
    }
    const qint64 total = offer.value("total_weight").toLongLong();
    if (total <= 0) {
        if (!_add_coins(account_id, EMPTY_CHEST_COINS)) return std::nullopt;
        return QStringLiteral("disk_pieces:%1").arg(EMPTY_CHEST_COINS);
    }
    // The pick lies between 0 and total - 1, and the tier that takes it below zero wins. With all
    // four tiers, 750 leaves 50 after common and -170 after rare, so rare is drawn. The weights
    // add up to the total, so a consistent offer always ends inside the loop.
    qint64 pick = qint64(random->bounded(quint64(total)));
    for (const QVariant &value : offer.value("tiers").toList()) {
        const QVariantMap tier = value.toMap();
        pick -= tier.value("weight").toLongLong();
        if (pick >= 0) continue;
        const QVariantList items = tier.value("items").toList();
        // Items of one tier are equally likely: with 14 common items and all tiers present, each
        // has 50 chances in 1000.
        const QString item = items.at(qsizetype(random->bounded(quint64(items.size())))).toString();
        if (!store.add_item(account_id, item, accounts.now())) return std::nullopt;
        return item;
    }
    return std::nullopt;
}

// Needs no request id, because the account's row in the reward table already marks the gift as
// given. A second claim just answers the current state.
ServerReply ShopActivity::_guide(const QString &account_id) {
    AccountStore &store = accounts.store();
    {
        // The inner block ends this transaction before _activity() runs, since _missions() may
        // begin its own on the same connection. The other operations are built the same way.
        AccountStore::Transaction transaction(store.connection());
        auto known = store.run(QStringLiteral("SELECT 1 FROM shop_guide_rewards WHERE account = ?"), {account_id});
        if (!transaction.begun() || !known) return refused(503, "ACCOUNTS_UNAVAILABLE");
        if (!known->next()) {
            known->finish();
            if (!store.run(QStringLiteral("INSERT INTO shop_guide_rewards (account, granted_at) VALUES (?, ?)"),
                           {account_id, accounts.now()}) ||
                !_add_stock(account_id, QStringLiteral("chest"), 1) || !transaction.commit()) {
                return refused(503, "ACCOUNTS_UNAVAILABLE");
            }
        }
    }
    return _activity(account_id, QString());
}

// Works from cheap checks to binding ones: the shape of the body, the quote, a repeated id, the
// chest offer, and only then the transaction that charges and grants.
ServerReply ShopActivity::_buy(const QVariantMap &body, const QString &account_id) {
    const auto product = Strict::text(body.value("buy_extra"), 32, 1);
    const auto request_id = Strict::hex(body.value("request_id"), 32);
    if (!product || !request_id ||
        !Strict::keys_within(body, {"buy_extra", "request_id"}, {"offer", "currency", "quantity", "revision"})) {
        return refused(400, "BAD_REQUEST");
    }
    const QVariantMap prices = extra_price(*product);
    if (prices.isEmpty()) return refused(409, "PRODUCT_UNAVAILABLE");
    const QString currency = body.value("currency", QStringLiteral("coins")).toString();
    // A missing quantity means 1, but one that is present and invalid is refused, not replaced by
    // the default.
    const std::optional<qint64> quantity = body.contains("quantity") ? Strict::whole(body.value("quantity"), 1, MAX_QUANTITY)
                                                                     : std::optional<qint64>(1);
    if ((currency != u"coins" && currency != u"hearts") || !quantity) return refused(400, "BAD_REQUEST");
    const std::optional<MarketCatalog> catalog = _catalog();
    // The revision is optional. Without a served market it is compared with 0, and a malformed
    // value matches nothing, so it also answers SHOP_CHANGED.
    if (body.contains("revision") &&
        Strict::whole(body.value("revision"), 0, Strict::MAX_WHOLE) != (catalog ? catalog->revision : 0)) {
        return refused(409, "SHOP_CHANGED");
    }
    AccountStore &store = accounts.store();
    const std::optional<QString> earlier = _earlier(account_id, *request_id);
    if (!earlier) return refused(503, "ACCOUNTS_UNAVAILABLE");
    // A repeated purchase is neither charged nor granted again; it gets the current state.
    if (!earlier->isEmpty()) return _activity(account_id, QString());
    const bool chest = CHEST_KINDS.contains(*product);
    if (chest) {
        const auto owned = store.items(account_id);
        if (!owned) return refused(503, "ACCOUNTS_UNAVAILABLE");
        const QVariantMap offer = chest_offer(*product, catalog ? &*catalog : nullptr, *owned);
        if (body.value("offer").toString() != offer.value("id").toString()) return refused(409, "SHOP_CHANGED");
        if (offer.value("total_weight").toLongLong() <= 0) return refused(409, "CHEST_EMPTY");
    } else if (body.contains("offer")) {
        return refused(400, "BAD_REQUEST");
    }
    const qint64 unit = prices.value(currency).toLongLong();
    if (unit <= 0) return refused(409, "PRODUCT_UNAVAILABLE");
    const qint64 cost = unit * *quantity;
    {
        AccountStore::Transaction transaction(store.connection());
        if (!transaction.begun()) return refused(503, "ACCOUNTS_UNAVAILABLE");
        if (BOOST_KINDS.contains(*product)) {
            // All the account's cards count, active or not. With 18 held, buying 2 passes and
            // buying 3 is refused.
            auto held = store.run(QStringLiteral("SELECT COUNT(*) FROM shop_bonus_cards WHERE account = ?"), {account_id});
            if (!held || !held->next()) return refused(503, "ACCOUNTS_UNAVAILABLE");
            if (held->value(0).toLongLong() + *quantity > MAX_BONUS_CARDS) return refused(409, "BONUS_INVENTORY_FULL");
            held->finish();
        }
        // The currency becomes a column name in the SQL text and cannot be bound as a value, so it
        // must stay limited to the two names checked above. Testing and lowering the balance in
        // one statement keeps it from going negative; no changed row means too little money.
        auto charge = store.run(QStringLiteral("UPDATE accounts SET %1 = %1 - ? WHERE id = ? AND %1 >= ?").arg(currency),
                                {cost, account_id, cost});
        if (!charge) return refused(503, "ACCOUNTS_UNAVAILABLE");
        if (charge->numRowsAffected() != 1) {
            return refused(409, currency == u"hearts" ? "HEARTS_INSUFFICIENT" : "COINS_INSUFFICIENT");
        }
        bool granted = true;
        if (chest) {
            granted = _add_stock(account_id, *product, *quantity);
        } else if (*product == u"rename_card") {
            granted = bool(store.run(QStringLiteral("UPDATE accounts SET rename_cards = rename_cards + ? WHERE id = ?"),
                                     {*quantity, account_id}));
        } else {
            const qint64 remaining = boost_state(*product).value("remaining").toLongLong();
            // Each card is a row of its own with a new code, so that it can be switched and used
            // up separately. Cards start inactive.
            for (qint64 i = 0; i < *quantity && granted; ++i) {
                granted = bool(store.run(QStringLiteral("INSERT INTO shop_bonus_cards (id, account, kind, active, "
                                                        "remaining, created_at) VALUES (?, ?, ?, 0, ?, ?)"),
                                         {AccountStore::new_code(), account_id, *product, remaining, accounts.now()}));
            }
        }
        // The charge, the goods and the request id are committed together, so a retry after a
        // failed purchase can use the same id.
        if (!granted || !_remember(account_id, *request_id, QString()) || !transaction.commit()) {
            return refused(503, "ACCOUNTS_UNAVAILABLE");
        }
    }
    return _activity(account_id, QString());
}

// Here the request id is the value of "open_owned" itself, not a separate key.
ServerReply ShopActivity::_open(const QVariantMap &body, const QString &account_id) {
    const auto request_id = Strict::hex(body.value("open_owned"), 32);
    const auto kind = Strict::text(body.value("chest_kind"), 32, 1);
    if (!request_id || !kind || !Strict::exact_keys(body, {"open_owned", "offer", "chest_kind"}) ||
        (!CHEST_KINDS.contains(*kind) && *kind != u"chest_daily")) {
        return refused(400, "BAD_REQUEST");
    }
    AccountStore &store = accounts.store();
    const std::optional<QString> earlier = _earlier(account_id, *request_id);
    if (!earlier) return refused(503, "ACCOUNTS_UNAVAILABLE");
    // This has to come before the offer is compared. The prize now belongs to the account, so the
    // offer has a new id, and a repeated request would otherwise get SHOP_CHANGED instead of its
    // prize.
    if (!earlier->isEmpty()) return _activity(account_id, *earlier == u"-" ? QString() : *earlier);
    const auto owned = store.items(account_id);
    if (!owned) return refused(503, "ACCOUNTS_UNAVAILABLE");
    const std::optional<MarketCatalog> catalog = _catalog();
    const QVariantMap offer = chest_offer(*kind, catalog ? &*catalog : nullptr, *owned);
    if (body.value("offer").toString() != offer.value("id").toString()) return refused(409, "SHOP_CHANGED");
    QString won;
    {
        AccountStore::Transaction transaction(store.connection());
        if (!transaction.begun()) return refused(503, "ACCOUNTS_UNAVAILABLE");
        // The stock is checked inside the transaction and before the draw, so an account without a
        // chest gets NO_CHEST and no prize is granted.
        const std::optional<qint64> stock = _stock(account_id, *kind);
        if (!stock) return refused(503, "ACCOUNTS_UNAVAILABLE");
        if (*stock <= 0) return refused(409, "NO_CHEST");
        const std::optional<QString> prize = _draw(account_id, offer);
        // The prize is granted, the chest taken and the result stored in this order, and the first
        // failure skips the rest and the commit.
        if (!prize || !_add_stock(account_id, *kind, -1) || !_remember(account_id, *request_id, *prize) ||
            !transaction.commit()) {
            return refused(503, "ACCOUNTS_UNAVAILABLE");
        }
        won = *prize;
    }
    return _activity(account_id, won);
}

ServerReply ShopActivity::_bonus(const QVariantMap &body, const QString &account_id) {
    const auto card = Strict::hex(body.value("bonus_card"), 32);
    const auto enabled = Strict::boolean(body.value("enabled"));
    const auto request_id = Strict::hex(body.value("request_id"), 32);
    if (!card || !enabled || !request_id || !Strict::exact_keys(body, {"bonus_card", "enabled", "request_id"})) {
        return refused(400, "BAD_REQUEST");
    }
    AccountStore &store = accounts.store();
    const std::optional<QString> earlier = _earlier(account_id, *request_id);
    if (!earlier) return refused(503, "ACCOUNTS_UNAVAILABLE");
    if (!earlier->isEmpty()) return _activity(account_id, QString());
    {
        AccountStore::Transaction transaction(store.connection());
        auto cards = store.run(QStringLiteral("SELECT id, kind, active, remaining FROM shop_bonus_cards WHERE account = ?"),
                               {account_id});
        if (!transaction.begun() || !cards) return refused(503, "ACCOUNTS_UNAVAILABLE");
        QString kind;
        QStringList active_families;
        // All rows are read because the chosen card may come after the active ones. The kind stays
        // empty if the card is not the account's or has no matches remaining, and the chosen card
        // is kept out of the active families so that it cannot block itself.
        while (cards->next()) {
            if (cards->value(0).toString() == *card && cards->value(3).toLongLong() > 0) kind = cards->value(1).toString();
            if (cards->value(2).toLongLong() != 0 && cards->value(0).toString() != *card) {
                active_families.append(family(cards->value(1).toString()));
            }
        }
        cards->finish();
        if (kind.isEmpty()) return refused(409, "BONUS_NOT_FOUND");
        // With "disk" active, "disk_pro" is refused but "victory" is allowed. Switching off is
        // never blocked by other cards.
        if (*enabled && active_families.contains(family(kind))) return refused(409, "BOOST_ACTIVE");
        if (!store.run(QStringLiteral("UPDATE shop_bonus_cards SET active = ? WHERE id = ? AND account = ?"),
                       {*enabled ? 1 : 0, *card, account_id}) ||
            !_remember(account_id, *request_id, QString()) || !transaction.commit()) {
            return refused(503, "ACCOUNTS_UNAVAILABLE");
        }
    }
    return _activity(account_id, QString());
}

// ---------------------------------------------------------------------------------------------------------
// The reply

ServerReply ShopActivity::_activity(const QString &account_id, const QString &won) {
    // The missions come first because they may add coins and chests; the account and the stock
    // read afterwards already include them.
    AccountStore &store = accounts.store();
    QVariantMap progress;
    const std::optional<QVariantList> missions = _missions(account_id, progress);
    const auto account = store.load(account_id);
    const auto owned = store.items(account_id);
    if (!missions || !account || !owned || account->id.isEmpty()) return refused(503, "ACCOUNTS_UNAVAILABLE");
    const std::optional<MarketCatalog> catalog = _catalog();
    // Points into the local catalogue above and is valid only within this method.
    const MarketCatalog *served = catalog ? &*catalog : nullptr;
    // The reply counts each tier's prizes; which ones they are stays here.
    const auto shown = [](QVariantMap offer) {
        QVariantList tiers;
        for (const QVariant &tier : offer.value("tiers").toList()) {
            QVariantMap copy = tier.toMap();
            copy.remove("items");
            tiers.append(copy);
        }
        offer.insert("tiers", tiers);
        return offer;
    };
    QVariantList offers;
    for (const QString &kind : CHEST_KINDS) offers.append(shown(chest_offer(kind, served, *owned)));
    QVariantMap stock;
    // The mission chest is added to the stock although it is not on sale, so that the client can
    // show and open it.
    for (const QString &kind : CHEST_KINDS + QStringList{"chest_daily"}) {
        const std::optional<qint64> count = _stock(account_id, kind);
        if (!count) return refused(503, "ACCOUNTS_UNAVAILABLE");
        stock.insert(kind, *count);
    }
    QVariantMap boosts;
    QVariantMap extra;
    for (const QString &kind : BOOST_KINDS) {
        boosts.insert(kind, boost_state(kind));
        extra.insert(kind, extra_price(kind));
    }
    for (const QString &kind : CHEST_KINDS) extra.insert(kind, extra_price(kind));
    extra.insert("rename_card", extra_price("rename_card"));
    // Cards bought together can share a creation time; the id then settles the order, so the list
    // stays the same between replies.
    auto cards = store.run(QStringLiteral("SELECT id, kind, active, remaining FROM shop_bonus_cards WHERE account = ? "
                                          "ORDER BY created_at, id"),
                           {account_id});
    if (!cards) return refused(503, "ACCOUNTS_UNAVAILABLE");
    QVariantList bonus_cards;
    while (cards->next()) {
        bonus_cards.append(QVariantMap{{"id", cards->value(0).toString()}, {"kind", cards->value(1).toString()},
                                       {"active", cards->value(2).toLongLong() != 0},
                                       {"remaining", cards->value(3).toLongLong()}});
    }
    // The plain chest appears twice, as "chest" and "chests" and again within the offers and the
    // stock. The mission chest's offer is sent apart from those on sale, because its id is needed
    // to open one.
    QVariantMap reply{{"account", account->id},
                      {"missions", *missions},
                      {"mission_progress", progress},
                      {"chest", offers.first()},
                      {"chest_offers", offers},
                      {"chest_stock", stock},
                      {"chests", stock.value("chest")},
                      {"mission_chest", shown(chest_offer(QStringLiteral("chest_daily"), served, *owned))},
                      {"balance", account->coins},
                      {"hearts", account->hearts},
                      {"rename_cards", account->rename_cards},
                      {"rename_card_price", RENAME_CARD_HEARTS},
                      {"boosts", boosts},
                      {"bonus_cards", bonus_cards},
                      {"extra_prices", extra},
                      {"catalog_revision", served ? served->revision : 0}};
    // The key is present only when a chest was opened or that opening was repeated.
    if (!won.isEmpty()) reply.insert("won", won);
    return ServerReply::json(reply);
}

}  // namespace kovrat::server
