/*
 * Checks how CosmeticCatalog merges its built-in styles with installed market products and with
 * the palettes in ContentCatalog. The fixture supplies the market and the catalogue that reads it;
 * a test installs an envelope of products, may fill the static ContentCatalog::active, then asks
 * the catalogue for IDs, labels, colours or a flair. Unknown IDs and wrong types get a default
 * instead of an error. The last test reads ContentCatalog directly.
 */
#include "core/catalog/color_hex.h"
#include "core/catalog/content_catalog.h"
#include "core/catalog/cosmetic_catalog.h"
#include "market_fixture.h"

using kovrat::ColorHex;
using kovrat::ContentCatalog;
using kovrat::CosmeticCatalog;
using kovrat::RemoteMarket;

namespace {

// Uses format() without alpha, so palettes compare as lists of six-digit strings and a failed
// check prints readable colours.
QStringList hex(const QList<QColor> &colors) {
    QStringList out;
    for (const QColor &c : colors) out.append(ColorHex::format(c));
    return out;
}

class CosmeticCatalogTest : public kovrat::testing::MarketFixture {
protected:
    // The active content is static and would carry over into the next test, where its palettes
    // would replace built-in ones and revision() would no longer start at 0.
    void TearDown() override {
        ContentCatalog::active.clear();
        MarketFixture::TearDown();
    }
};

TEST_F(CosmeticCatalogTest, BuiltInTables) {
    const std::pair<const char *, int> counts[] = {{"disk", 20}, {"ball", 14}, {"arena", 7}, {"celebration", 9},
                                                   {"trail", 6}, {"impact", 5}, {"goal", 6}, {"tifo", 6}, {"badge", 5}};
    for (const auto &[category, count] : counts) {
        EXPECT_EQ(CosmeticCatalog::builtin_ids(category).size(), count) << category;
        EXPECT_EQ(CosmeticCatalog::builtin_labels(category).size(), count) << category;
    }
    EXPECT_TRUE(CosmeticCatalog::builtin_ids("hat").isEmpty());
    // An unknown category has no default and gives an empty string. In a known category a bad ID
    // falls back to a default: 7 is not text, so the celebration becomes "pulse".
    EXPECT_EQ(catalogue.style("hat", "x"), QString());
    EXPECT_EQ(catalogue.style("celebration", 7), "pulse");
    EXPECT_EQ(catalogue.style("badge", "champion"), "champion");
    EXPECT_EQ(catalogue.style_labels("disk").at(12), "Güneş Hanedanı");
    EXPECT_EQ(catalogue.disk("nope"), "plain");
    EXPECT_EQ(catalogue.ball(3), "classic");
    EXPECT_TRUE(CosmeticCatalog::is_flag_disk("japan"));
    EXPECT_FALSE(CosmeticCatalog::is_flag_disk("nova"));
}

TEST_F(CosmeticCatalogTest, MarketProductsJoinTheirCategories) {
    ASSERT_TRUE(market.install(envelope(catalog(
        1, {product("disk:flag_peru", "turkey", {}, "Peru"), product("trail:glow", "comet", {}, "Işıltı"),
            product("trail:neon_tail", "comet", {"00ff88"}, "Neon")}))));
    const QStringList disks = catalogue.style_ids("disk");
    EXPECT_EQ(disks.size(), 21);
    EXPECT_EQ(disks.last(), "flag_peru");
    EXPECT_TRUE(CosmeticCatalog::is_flag_disk("flag_peru"));
    EXPECT_EQ(catalogue.disk("flag_peru"), "flag_peru");
    EXPECT_TRUE(catalogue.valid_disk("flag_peru"));
    EXPECT_EQ(catalogue.style_labels("disk").last(), "Peru");
    // Market products follow the built-in ones in the order they were installed. The six built-in
    // trails take places 0 to 5, so "glow" is at 6, and its ID has lost the "trail:" prefix.
    EXPECT_EQ(catalogue.style_labels("trail").at(6), "Işıltı");

    EXPECT_EQ(ColorHex::format(catalogue.fx_color("glow", "trail")), CosmeticCatalog::DEFAULT_FX_COLOR);
    EXPECT_EQ(ColorHex::format(catalogue.fx_color("neon_tail")), "00ff88");
    EXPECT_EQ(ColorHex::format(catalogue.fx_color("comet")), "66e7ff");
    EXPECT_EQ(ColorHex::format(catalogue.fx_color("unknown")), "e4c77e");
}

TEST_F(CosmeticCatalogTest, ClassicStadiumNameShowsTheTurkishLabel) {
    QVariantList products = builtin_products();
    for (QVariant &p : products) {
        QVariantMap map = p.toMap();
        if (map.value("id") == "arena:classic") map.insert("name", "Classic Stadium");
        if (map.value("id") == "arena:desert") map.insert("name", "Sahra");
        // toMap() returns a copy, so the edited map has to be stored back into the list or the new
        // names would be lost.
        p = map;
    }
    ASSERT_TRUE(market.install(envelope(catalog(1, products, offers_for(products)))));
    const QStringList labels = catalogue.style_labels("arena");
    EXPECT_EQ(labels.at(0), "Klasik Stadyum");
    EXPECT_EQ(labels.at(2), "Sahra");
}

TEST_F(CosmeticCatalogTest, PalettesFollowMarketContentAndBuiltInInThatOrder) {
    ASSERT_TRUE(market.install(envelope(catalog(
        1, {product("arena:dune", "desert", {}, "Kumul"), product("arena:ruby", "desert", {"aa0000", "bb0000", "cc0000", "dd0000"}),
            product("ball:glow", "neon", {}, "Işık")}))));
    ContentCatalog::active = {{"revision", 4},
                              {"arena_palettes", QVariantMap{{"desert", QVariantList{"010101", "020202", "030303", "040404"}}}},
                              {"ball_palettes", QVariantMap{{"neon", QVariantList{"0a0a0a", "0b0b0b"}}}}};

    // "ruby" brings its own colours, and they win although the active content has a palette for
    // its base style, "desert". "dune" has none and takes the content palette of "desert"; with
    // true as second argument that step is skipped and the built-in palette is returned. An
    // unknown ID still gets a full palette.
    EXPECT_EQ(hex(catalogue.arena_palette("ruby")), (QStringList{"aa0000", "bb0000", "cc0000", "dd0000"}));
    EXPECT_EQ(hex(catalogue.arena_palette("dune")), (QStringList{"010101", "020202", "030303", "040404"}));
    EXPECT_EQ(hex(catalogue.arena_palette("dune", true)), (QStringList{"997247", "aa8050", "694c39", "343240"}));
    EXPECT_EQ(hex(catalogue.arena_palette("nowhere")), (QStringList{"216c58", "277b62", "23465b", "102235"}));
    EXPECT_EQ(hex(catalogue.palette("glow")), (QStringList{"0a0a0a", "0b0b0b"}));
    EXPECT_EQ(hex(catalogue.palette("glow", true)), (QStringList{"162a3b", "a4ff40"}));
    EXPECT_EQ(hex(catalogue.palette("unknown")), (QStringList{"131b25", "f8f8ef"}));
    EXPECT_EQ(ContentCatalog::revision(), 4);
}

TEST_F(CosmeticCatalogTest, FlairValidationAndNormalisation) {
    const QVariantMap four{{"celebration", "rays"}, {"trail", "comet"}, {"impact", "spark"}, {"goal", "vortex"}};
    QVariantMap five = four;
    five.insert("tifo", "galaxy");
    // Has the right number of entries but "tifo" in place of the required "goal". The next map has
    // five entries with "hat" as the extra one, so counting keys is not enough to validate a
    // flair.
    QVariantMap four_with_tifo = four;
    four_with_tifo.remove("goal");
    four_with_tifo.insert("tifo", "crest");
    QVariantMap five_without_tifo = four;
    five_without_tifo.insert("hat", "x");
    QVariantMap unknown_style = four;
    unknown_style.insert("trail", "rainbow");
    QVariantMap wrong_type = four;
    wrong_type.insert("impact", 1);

    EXPECT_TRUE(catalogue.valid_flair(four));
    EXPECT_TRUE(catalogue.valid_flair(five));
    for (const QVariantMap &bad : {four_with_tifo, five_without_tifo, unknown_style, wrong_type}) {
        EXPECT_FALSE(catalogue.valid_flair(bad));
    }
    EXPECT_FALSE(catalogue.valid_flair(QVariantList{}));

    // flair() repairs what valid_flair() refuses: the unknown trail becomes "none", the missing
    // "tifo" is added as "none" and the valid choices stay. With no input at all, the celebration
    // still gets "pulse".
    const QVariantMap normal = catalogue.flair(unknown_style);
    EXPECT_EQ(normal, (QVariantMap{{"celebration", "rays"}, {"trail", "none"}, {"impact", "spark"},
                                   {"goal", "vortex"}, {"tifo", "none"}}));
    EXPECT_EQ(catalogue.flair(QVariant()), (QVariantMap{{"celebration", "pulse"}, {"trail", "none"},
                                                               {"impact", "none"}, {"goal", "none"}, {"tifo", "none"}}));
}

TEST_F(CosmeticCatalogTest, ContentCatalogReadsOnlyWellFormedValues) {
    EXPECT_EQ(ContentCatalog::revision(), 0);
    EXPECT_EQ(ContentCatalog::announcement(), QString());
    // A revision held as the double 7.0 reads as 7. In the palette one malformed colour discards
    // the whole list, valid "000000" included, so callers do not get a palette that is too short.
    ContentCatalog::active = {{"revision", 7.0}, {"announcement", "Yeni sezon başladı"},
                              {"ball_palettes", QVariantMap{{"neon", QVariantList{"zzzzzz", "000000"}}}}};
    EXPECT_EQ(ContentCatalog::revision(), 7);
    EXPECT_EQ(ContentCatalog::announcement(), "Yeni sezon başladı");
    EXPECT_TRUE(ContentCatalog::colors("ball_palettes", "neon").isEmpty());
    EXPECT_TRUE(ContentCatalog::colors("arena_palettes", "jade").isEmpty());
    EXPECT_EQ(ContentCatalog::last_result, "Henüz kontrol edilmedi");

    // The announcement holds at most 120 characters (emoji count once) and nothing that reorders the text.
    QString trophies;
    // The trophy takes two UTF-16 units, so 120 of them have a size() of 240 and must still pass.
    for (int i = 0; i < 120; ++i) trophies += QStringLiteral("\U0001F3C6");
    const std::pair<QString, bool> announcements[] = {
        {trophies, true},
        {trophies + QStringLiteral("\U0001F3C6"), false},
        {QString(120, u'a'), true},
        {QString(121, u'a'), false},
        {QStringLiteral("Yeni\u202esezon"), false},
        {QStringLiteral("Yeni\nsezon"), false},
    };
    for (const auto &[text, shown] : announcements) {
        ContentCatalog::active.insert("announcement", text);
        // A refused announcement gives an empty string; it is not shortened or stripped of the
        // offending character.
        EXPECT_EQ(ContentCatalog::announcement(), shown ? text : QString()) << text.size();
    }
}

}  // namespace
