/*
 * Checks an activity reply from top to bottom before it is used: read() hands back the whole map,
 * or nothing at the first value that breaks a rule. The small helpers test one field or one nested
 * map, valid_mission() and valid_offer() test a record with them, and read() applies these to each
 * section. Most sections are optional, but one that is present must be right, and a key outside
 * the known list fails the reply. Nothing is stored between calls. The page can then read numbers
 * and texts with plain conversions.
 */
#include "pages/shop_activity_reply.h"

#include "core/base/strict.h"

#include <QSet>

namespace kovrat {

namespace {

// An absent key passes unless it is required, so a caller that depends on the field must say so. A
// present key has to be a whole number within the bounds, whether required or not.
bool whole_in(const QVariantMap &map, const char *key, qint64 low, qint64 high, bool required = false) {
    if (!map.contains(QLatin1String(key))) return !required;
    return Strict::whole(map.value(QLatin1String(key)), low, high).has_value();
}

// Follows the same rule as whole_in() for absent keys; `longest` caps the text.
bool text_in(const QVariantMap &map, const char *key, qsizetype longest, bool required = false) {
    if (!map.contains(QLatin1String(key))) return !required;
    return Strict::text(map.value(QLatin1String(key)), longest, 1).has_value();
}

// Rejects unknown keys but says nothing about missing ones: an empty map passes. Required fields
// need their own test beside it.
bool only(const QVariantMap &map, const QStringList &keys) {
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!keys.contains(it.key())) return false;
    }
    return true;
}

// Either currency may be left out, which means the product is not priced in it; the page reads the
// missing one as 0.
bool prices(const QVariant &value) {
    const std::optional<QVariantMap> pair = Strict::map(value);
    return pair && only(*pair, {"coins", "hearts"}) && whole_in(*pair, "coins", 0, ShopActivityReply::MAX_PRICE) &&
           whole_in(*pair, "hearts", 0, ShopActivityReply::MAX_PRICE);
}

// For maps whose keys are data, such as chest kinds or product names. It limits the number of
// entries and the key length (1 to 32), then gives each pair to `entry` and stops at the first
// refusal.
bool map_of(const QVariant &value, qsizetype most, const std::function<bool(const QString &, const QVariant &)> &entry) {
    const std::optional<QVariantMap> map = Strict::map(value);
    if (!map || map->size() > most) return false;
    for (auto it = map->cbegin(); it != map->cend(); ++it) {
        if (it.key().isEmpty() || it.key().size() > 32 || !entry(it.key(), it.value())) return false;
    }
    return true;
}

// Both parts of a group are optional, so the early return accepts one with a percentage and no
// milestones.
bool progress_entry(const QVariant &value) {
    const std::optional<QVariantMap> group = Strict::map(value);
    if (!group || !only(*group, {"percent", "milestones"}) || !whole_in(*group, "percent", 0, 100)) return false;
    if (!group->contains("milestones")) return true;
    const std::optional<QVariantList> milestones = Strict::list(group->value("milestones"), 0, 10);
    if (!milestones) return false;
    for (const QVariant &item : *milestones) {
        const std::optional<QVariantMap> milestone = Strict::map(item);
        if (!milestone || !Strict::exact_keys(*milestone, {"percent", "earned", "reward"}) ||
            !whole_in(*milestone, "percent", 0, 100, true) || !Strict::boolean(milestone->value("earned"))) {
            return false;
        }
        // A reward comes in two forms, an amount or a short text; the milestone fails only when it
        // is neither.
        const QVariant reward = milestone->value("reward");
        if (!Strict::whole(reward, 0, ShopActivityReply::MAX_PRICE) && !Strict::text(reward, 16, 1)) return false;
    }
    return true;
}

}  // namespace

// The type is tested beside the text because toString() also converts other types, such as a byte
// array, and would let them pass as "daily". A target starts at 1, so it cannot be 0; progress is
// not compared with it, and 12 out of 10 is accepted.
bool ShopActivityReply::valid_mission(const QVariant &value) {
    const std::optional<QVariantMap> mission = Strict::map(value);
    if (!mission || !Strict::exact_keys(*mission, {"kind", "metric", "progress", "target"})) return false;
    const QString kind = mission->value("kind").toString();
    return (kind == u"daily" || kind == u"weekly") && mission->value("kind").typeId() == QMetaType::QString &&
           text_in(*mission, "metric", 32, true) && whole_in(*mission, "progress", 0, MAX_BALANCE, true) &&
           whole_in(*mission, "target", 1, MAX_BALANCE, true);
}

bool ShopActivityReply::valid_offer(const QVariant &value) {
    const std::optional<QVariantMap> offer = Strict::map(value);
    // Of the offer's fields only "id" is required. A missing kind is allowed because the page
    // falls back to "chest".
    if (!offer || !only(*offer, {"id", "kind", "price", "total_weight", "tiers", "rename_card_per_mille", "empty_reward"}) ||
        !text_in(*offer, "id", 64, true) || !text_in(*offer, "kind", 32) || !whole_in(*offer, "price", 0, MAX_PRICE) ||
        !whole_in(*offer, "total_weight", 0, MAX_BALANCE) || !whole_in(*offer, "rename_card_per_mille", 0, 1000) ||
        !whole_in(*offer, "empty_reward", 0, MAX_PRICE)) {
        return false;
    }
    // Stays 0 for an offer without tiers, which therefore passes only if its total is absent or 0.
    qint64 weights = 0;
    if (offer->contains("tiers")) {
        const std::optional<QVariantList> tiers = Strict::list(offer->value("tiers"), 0, 8);
        if (!tiers) return false;
        QSet<QString> seen;
        for (const QVariant &item : *tiers) {
            // The two contains() calls are equal when a tier has both "count" and "items" or
            // neither, so exactly one of them must be given; the page takes the tier's size from
            // whichever is there. A repeated id fails too, since it would show the same tier
            // twice.
            const std::optional<QVariantMap> tier = Strict::map(item);
            if (!tier || !only(*tier, {"id", "weight", "count", "items"}) || !text_in(*tier, "id", 16, true) ||
                !whole_in(*tier, "weight", 0, MAX_BALANCE, true) || tier->contains("count") == tier->contains("items") ||
                !whole_in(*tier, "count", 0, 10000) || seen.contains(tier->value("id").toString())) {
                return false;
            }
            seen.insert(tier->value("id").toString());
            if (tier->contains("items")) {
                const std::optional<QVariantList> items = Strict::list(tier->value("items"), 0, 10000);
                if (!items) return false;
                for (const QVariant &entry : *items) {
                    if (!Strict::text(entry, 96, 1)) return false;
                }
            }
            // With weights 70, 25 and 5 the offer must state a total of 100. A total of 120 would
            // make the page's percentages add up to less than the whole.
            weights += tier->value("weight").toLongLong();
        }
    }
    // The odds the page shows must be the ones the total stands for.
    return weights == offer->value("total_weight", 0).toLongLong();
}

// `account` is the owner the caller expects. The order of the tests does not change the outcome,
// as any failure gives the same empty result without naming the cause.
std::optional<QVariantMap> ShopActivityReply::read(const QVariant &value, const QString &account) {
    const std::optional<QVariantMap> reply = Strict::map(value);
    if (!reply) return std::nullopt;
    // A new field in the server's reply has to be added here first; until then each reply that
    // carries it is refused as a whole.
    static const QStringList KEYS{"account",     "missions",      "mission_progress", "chest",        "chest_offers",
                                  "chest_stock", "chests",        "mission_chest",    "balance",      "hearts",
                                  "won",         "rename_cards",  "rename_card_price", "boosts",      "bonus_cards",
                                  "extra_prices", "pricing",      "catalog_revision", "error"};
    if (!only(*reply, KEYS)) return std::nullopt;
    // Upper and lower case are treated alike in the comparison. A well-formed reply for another
    // account is refused, so its balances and chests are not shown to this one.
    const std::optional<QString> owner = Strict::hex(reply->value("account"), 32, true);
    if (!owner || owner->toLower() != account.toLower()) return std::nullopt;
    const std::optional<QVariantList> missions = Strict::list(reply->value("missions"), 0, 20);
    if (!missions) return std::nullopt;
    for (const QVariant &mission : *missions) {
        if (!valid_mission(mission)) return std::nullopt;
    }
    // The two permitted keys are also why the size limit is 2.
    if (reply->contains("mission_progress") &&
        !map_of(reply->value("mission_progress"), 2, [](const QString &key, const QVariant &entry) {
            return (key == u"daily" || key == u"weekly") && progress_entry(entry);
        })) {
        return std::nullopt;
    }
    // Tested without asking contains(): "chest" is mandatory, even beside "chest_offers", because
    // an absent one has no "id" and fails.
    if (!valid_offer(reply->value("chest"))) return std::nullopt;
    if (reply->contains("chest_offers")) {
        const std::optional<QVariantList> offers = Strict::list(reply->value("chest_offers"), 1, 8);
        if (!offers) return std::nullopt;
        for (const QVariant &offer : *offers) {
            if (!valid_offer(offer)) return std::nullopt;
        }
    }
    if (reply->contains("mission_chest") && !valid_offer(reply->value("mission_chest"))) return std::nullopt;
    // The kinds are not matched against the offers. A kind in stock without an offer is accepted
    // here, and the page, which goes by the offers, does not draw it.
    if (reply->contains("chest_stock") &&
        !map_of(reply->value("chest_stock"), 16, [](const QString &, const QVariant &entry) {
            return Strict::whole(entry, 0, MAX_PRICE).has_value();
        })) {
        return std::nullopt;
    }
    // These plain fields are all optional. For "won" the length is tested but not the "kind:id"
    // form, which the page checks when it splits the text.
    if (!whole_in(*reply, "chests", 0, MAX_PRICE) || !whole_in(*reply, "balance", 0, MAX_BALANCE) ||
        !whole_in(*reply, "hearts", 0, MAX_BALANCE) || !whole_in(*reply, "rename_cards", 0, MAX_CARDS) ||
        !whole_in(*reply, "rename_card_price", 0, MAX_PRICE) ||
        !whole_in(*reply, "catalog_revision", 0, Strict::MAX_WHOLE) || !text_in(*reply, "won", 128) ||
        !text_in(*reply, "error", 64)) {
        return std::nullopt;
    }
    // A boost must state what remains and its price, and at least one of "marks" and "percent";
    // with neither it would have no effect to show.
    if (reply->contains("boosts") &&
        !map_of(reply->value("boosts"), 16, [](const QString &, const QVariant &entry) {
            const std::optional<QVariantMap> boost = Strict::map(entry);
            return boost && only(*boost, {"marks", "percent", "remaining", "price"}) &&
                   whole_in(*boost, "marks", 0, 100) && whole_in(*boost, "percent", 0, 1000) &&
                   whole_in(*boost, "remaining", 0, 10000, true) && whole_in(*boost, "price", 0, MAX_PRICE, true) &&
                   (boost->contains("marks") || boost->contains("percent"));
        })) {
        return std::nullopt;
    }
    // Unlike boosts, which are keyed by name, these are single cards in a list, each with its own
    // id and state.
    if (reply->contains("bonus_cards")) {
        const std::optional<QVariantList> cards = Strict::list(reply->value("bonus_cards"), 0, 64);
        if (!cards) return std::nullopt;
        for (const QVariant &item : *cards) {
            const std::optional<QVariantMap> card = Strict::map(item);
            if (!card || !Strict::exact_keys(*card, {"id", "kind", "active", "remaining"}) || !text_in(*card, "id", 64, true) ||
                !text_in(*card, "kind", 32, true) || !Strict::boolean(card->value("active")) ||
                !whole_in(*card, "remaining", 0, 10000, true)) {
                return std::nullopt;
            }
        }
    }
    if (reply->contains("extra_prices") &&
        !map_of(reply->value("extra_prices"), 32, [](const QString &, const QVariant &entry) { return prices(entry); })) {
        return std::nullopt;
    }
    // A rule must carry both old prices and the discount. The discount's range stops at 99, so a
    // rule cannot take off the full price; with 0 the page shows no campaign.
    if (reply->contains("pricing") &&
        !map_of(reply->value("pricing"), 32, [](const QString &, const QVariant &entry) {
            const std::optional<QVariantMap> rule = Strict::map(entry);
            return rule && Strict::exact_keys(*rule, {"coins", "hearts", "discount"}) &&
                   whole_in(*rule, "coins", 0, MAX_PRICE, true) && whole_in(*rule, "hearts", 0, MAX_PRICE, true) &&
                   whole_in(*rule, "discount", 0, 99, true);
        })) {
        return std::nullopt;
    }
    // The map is returned as it came, with no defaults filled in, so readers still have to expect
    // absent optional keys.
    return reply;
}

}  // namespace kovrat
