/*
 * Pins down the play-mode data that the menu cards are built from. The first test reads the
 * enabled main cards and proves that a caller who edits the returned list changes neither the
 * stored entries nor a later call. The second checks the fields generated for the fun cards, and
 * the last maps ids to a family and to whether they may be remembered as the last mode.
 */
#include "core/records/match_labels.h"
#include "core/records/play_modes.h"
#include "core/sim/game_config.h"

#include <gtest/gtest.h>

using kovrat::MatchLabels;
using kovrat::PlayModes;

namespace {

TEST(PlayModesTest, AvailableCardsAreCopiesOfTheEnabledEntries) {
    QVariantList cards = PlayModes::available();
    ASSERT_EQ(cards.size(), 7);
    QStringList ids;
    for (const QVariant &c : cards) ids.append(c.toMap().value("id").toString());
    EXPECT_EQ(ids, (QStringList{"quick", "bots", "rooms", "practice", "fun", "ranked", "cup"}));
    EXPECT_EQ(cards[0].toMap().value("button").toString(), QStringLiteral("MAÇ MODU SEÇ  ›"));
    // toMap() yields a copy, so the edited map has to be written back into the list; without that
    // the two checks below would pass even if the list shared its data.
    QVariantMap changed = cards[0].toMap();
    changed.insert("title", "X");
    cards[0] = changed;
    EXPECT_EQ(PlayModes::ENTRIES[0].toMap().value("title").toString(), QStringLiteral("EŞLEŞME"));
    EXPECT_EQ(PlayModes::available()[0].toMap().value("title").toString(), QStringLiteral("EŞLEŞME"));
}

TEST(PlayModesTest, FunCardsCycleTheirSkins) {
    const QVariantList cards = PlayModes::fun_modes();
    ASSERT_EQ(cards.size(), 9);
    const QStringList expected_ids{"sniper", "turbo", "ice", "dodgeball", "spacebounce", "penalty", "futsal", "power", "split"};
    // Skins follow the card's position in a cycle of four: index 4 starts again at nova, and index
    // 8 (8 % 4 = 0) is nova once more.
    const QStringList expected_skins{"nova", "royal", "aurora", "turkey", "nova", "royal", "aurora", "turkey", "nova"};
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QVariantMap card = cards[i].toMap();
        EXPECT_EQ(card.value("id").toString(), expected_ids[i]);
        EXPECT_EQ(card.value("skin").toString(), expected_skins[i]);
        EXPECT_EQ(card.value("node").toString(), "Fun_" + expected_ids[i]);
        EXPECT_EQ(card.value("button").toString(), QStringLiteral("ODA OLUŞTUR  ›"));
    }
    EXPECT_EQ(cards[0].toMap().value("title").toString(), "SNIPER");
    EXPECT_EQ(cards[1].toMap().value("title").toString(), kovrat::MatchLabels::gameplay_label("turbo"));
    EXPECT_FALSE(PlayModes::room_modes().contains("arena"));
    EXPECT_EQ(PlayModes::room_modes().size(), 10);
}

TEST(PlayModesTest, FamiliesAndRememberedModes) {
    // Unknown and empty ids fall back to "main" and are not remembered. "fun" belongs to its own
    // family but is not remembered, while a concrete fun mode such as "sniper" is.
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"bots", "custom", true},   {"rooms", "custom", true}, {"practice", "custom", true},
        {"fun", "fun", false},      {"sniper", "fun", true},   {"split", "fun", true},
        {"classic", "main", false}, {"arena", "main", false},  {"quick", "main", true},
        {"ranked", "main", true},   {"cup", "main", true},     {"event", "main", false},
        {"anything", "main", false}, {"", "main", false},
    };
    for (const auto &[id, family, remembered] : cases) {
        EXPECT_EQ(PlayModes::family(id).toStdString(), family) << id;
        EXPECT_EQ(PlayModes::valid_last_mode(id), remembered) << id;
    }
}

}  // namespace
