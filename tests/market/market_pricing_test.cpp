// What the market says about each product: tile states and price bands, the main and heart buttons, sale lines,
// rarity and the campaign refresh timer, over tables of wallets and offers.
#include "market/market_pricing.h"
#include "market_test_market.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using testing::TestMarket;

// Each test fills in the holdings, asks pricing() for an answer and compares it field by field.
// GoogleTest builds a new fixture for every test, so an edited offer, wallet or override doesn't
// carry over into the next one.
class MarketPricingTest : public ::testing::Test {
protected:
    // The order matters: products and offers are edited first, install() follows once the edits
    // are done, and the tifo ids are read last because the catalogue is built from the installed
    // market.
    void SetUp() override {
        // A colour pack of the "crest" choreography, and a campaign on one ball.
        shop.add_product("tifo:crest_gold", "Altın Arma", "crest", {"d7bc83", "102030"});
        MarketOffer &sale = shop.offer("ball:neon");
        sale.price = 300;
        // Name, campaign price, start and end. Against the usual 300 this is (300 - 225) / 300 =
        // 25 percent off, and the window from 900 to 1100 is the one the campaign and refresh
        // tests below count from.
        sale.campaign = MarketCampaign{QStringLiteral("Yaz İndirimi"), 225, 900, 1100};
        shop.install();
        ids_of_tifo = CosmeticCatalog(shop.market).style_ids("tifo");
    }
    // Built anew on each call, so a test may change the shop or the holdings between two calls and
    // the second answer reflects the change.
    MarketPricing pricing() { return MarketPricing(shop.market, holdings); }

    TestMarket shop;
    MarketPricing::Holdings holdings;
    QStringList ids_of_tifo;
};

TEST_F(MarketPricingTest, TileStatesAndBandsFollowOwnershipWalletAndKind) {
    struct Case {
        const char *what;
        bool wallet;
        QStringList owned;
        QString kind, id;
        bool band;
        qint64 coins;
        QString state;
    };
    // The rows also fix which reason wins when several apply. A colour pack whose base is missing
    // asks for the choreography even with no wallet, while a disc for sale without a wallet reads
    // as locked.
    const Case cases[] = {
        {"free and equipped", true, {}, "disk", "plain", false, 0, "KULLANIMDA"},
        {"owned, not equipped", true, {"disk:nova"}, "disk", "nova", false, 0, "KOLEKSİYONDA"},
        {"for sale", true, {}, "disk", "nova", true, 250, ""},
        {"no wallet", false, {}, "disk", "nova", false, 0, "KİLİTLİ"},
        {"badge not unlocked", true, {}, "badge", "champion", false, 0, "KİLİTLİ"},
        {"badge open to all", true, {}, "badge", "starter", false, 0, "KULLANIMDA"},
        {"pack without its base", true, {}, "tifo", "crest_gold", false, 0, "KOREOGRAFİ GEREKLİ"},
        {"pack without its base, no wallet", false, {}, "tifo", "crest_gold", false, 0, "KOREOGRAFİ GEREKLİ"},
        {"pack with its base", true, {"tifo:crest"}, "tifo", "crest_gold", true, 250, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty map is how these tests say that no wallet is loaded; a wallet with a zero
        // balance is a different case and still shows prices.
        holdings.wallet = c.wallet ? shop.wallet(1000, c.owned) : QVariantMap();
        holdings.styles = {{"badge", "starter"}};
        const MarketPricing::Tile tile = pricing().tile(c.kind, c.id, CosmeticCatalog(shop.market).style_ids(c.kind));
        EXPECT_EQ(tile.band, c.band);
        // A tile shows either its price band or its state text, so the two flags must be opposites
        // in every row.
        EXPECT_EQ(tile.state_shown, !c.band);
        EXPECT_EQ(tile.state, c.state);
        // The 0 in the rows without a band is filler, so the price is compared only where a band
        // shows it.
        if (c.band) {
            EXPECT_EQ(tile.coins, c.coins);
        }
    }
    // The swatch shows a pack's first colour, in the tifo category only.
    holdings.wallet = shop.wallet(0);
    const MarketPricing::Tile pack = pricing().tile("tifo", "crest_gold", ids_of_tifo);
    // The assertion has to stop the test here, because the next line reads through the swatch.
    ASSERT_TRUE(pack.swatch);
    EXPECT_EQ(pack.swatch->name(), "#d7bc83");
    EXPECT_FALSE(pricing().tile("tifo", "crest", ids_of_tifo).swatch);
}

TEST_F(MarketPricingTest, MainAndHeartButtonsByCase) {
    struct Case {
        const char *what;
        bool wallet;
        bool busy;
        qint64 coins_balance;
        qint64 coin_price;   // -1 keeps the offer's
        qint64 heart_price;  // -1 keeps a tenth; 0 removes it
        QString kind, id;
        QStringList owned;
        QString text;
        bool enabled;
        bool main_visible;
        bool heart_visible;
    };
    // The disc costs 250 coins and a tenth of that, 25, in hearts. With hearts removed, a balance
    // of 100 disables the main button and exactly 250 enables it. With both prices left, it stays
    // enabled even at a balance of 0.
    const Case cases[] = {
        {"active", true, false, 0, -1, -1, "disk", "plain", {}, "Aktif", false, true, false},
        {"owned", true, false, 0, -1, -1, "disk", "nova", {"disk:nova"}, "Aktif et", true, true, false},
        {"owned while busy", true, true, 0, -1, -1, "disk", "nova", {"disk:nova"}, "Aktif et", false, true, false},
        {"badge without wallet", false, false, 0, -1, -1, "badge", "champion", {}, "Kilitli", false, true, false},
        {"badge with wallet", true, false, 0, -1, -1, "badge", "champion", {}, "SATIŞTA DEĞİL", false, true, false},
        {"no wallet", false, false, 0, -1, -1, "disk", "nova", {}, "BAĞLAN", true, true, false},
        {"pack without base", true, false, 0, -1, -1, "tifo", "crest_gold", {}, "KOREOGRAFİYİ GÖR", true, true, false},
        {"neither price", true, false, 0, 0, 0, "disk", "nova", {}, "SATIŞTA DEĞİL", false, true, false},
        {"coins only, short", true, false, 100, -1, 0, "disk", "nova", {}, "250 Saflaştırılmış Disk", false, true, false},
        {"coins only, enough", true, false, 250, -1, 0, "disk", "nova", {}, "250 Saflaştırılmış Disk", true, true, false},
        {"both, short of both", true, false, 0, -1, -1, "disk", "nova", {}, "250 Saflaştırılmış Disk", true, true, true},
        {"hearts only", true, false, 0, 0, 30, "disk", "nova", {}, "0 Saflaştırılmış Disk", true, false, true},
        {"both while busy", true, true, 1000, -1, -1, "disk", "nova", {}, "250 Saflaştırılmış Disk", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Overrides live in the shop and outlast one pass of the loop, so a price set by the
        // previous row would leak into this one if they weren't cleared.
        shop.coin_overrides.clear();
        shop.heart_overrides.clear();
        const QString key = c.kind + u':' + c.id;
        // The test is for zero or more, not for more than zero: a 0 has to be inserted, since a
        // zero override is what takes that price away, while -1 inserts nothing.
        if (c.coin_price >= 0) shop.coin_overrides.insert(key, c.coin_price);
        if (c.heart_price >= 0) shop.heart_overrides.insert(key, c.heart_price);
        holdings.wallet = c.wallet ? shop.wallet(c.coins_balance, c.owned, 0) : QVariantMap();
        holdings.busy = c.busy;
        const QStringList ids = CosmeticCatalog(shop.market).style_ids(c.kind);
        const MarketPricing::Actions shown = pricing().actions(c.kind, c.id, ids, false);
        EXPECT_EQ(shown.main_text, c.text);
        EXPECT_EQ(shown.main_enabled, c.enabled);
        EXPECT_EQ(shown.main_visible, c.main_visible);
        EXPECT_EQ(shown.heart_visible, c.heart_visible);
        if (c.heart_visible) {
            // The heart button depends on the busy flag and not on the balance: the rows with a
            // zero balance still expect it enabled.
            EXPECT_EQ(shown.heart_enabled, !c.busy);
        }
        // The collection view never offers hearts.
        EXPECT_FALSE(pricing().actions(c.kind, c.id, ids, true).heart_visible);
    }
    // The last row left the busy flag and perhaps overrides behind; the text checks below need the
    // plain prices again, so that the heart price is 250 / 10 = 25.
    holdings.busy = false;
    shop.coin_overrides.clear();
    shop.heart_overrides.clear();
    holdings.wallet = shop.wallet(0);
    const MarketPricing::Actions hearts = pricing().actions("disk", "nova", CosmeticCatalog(shop.market).style_ids("disk"), false);
    EXPECT_EQ(hearts.heart_text, "25 Disk Kalbi");
    EXPECT_EQ(hearts.heart_tooltip, "25 Disk Kalbi ile satın al");
    const MarketPricing::Actions pack = pricing().actions("tifo", "crest_gold", ids_of_tifo, false);
    EXPECT_EQ(pack.main_tooltip, "Tribün Arması") << "the base choreography's name";
}

TEST_F(MarketPricingTest, CampaignWithoutRuleShowsItsLineSalePercentAndRarity) {
    // The last argument is the wallet's time. At 1000 it lies between the start at 900 and the end
    // at 1100, so the campaign price applies.
    holdings.wallet = shop.wallet(1000, {}, 0, 1000);
    const QStringList balls = CosmeticCatalog(shop.market).style_ids("ball");
    MarketPricing::Actions shown = pricing().actions("ball", "neon", balls, false);
    EXPECT_EQ(shown.campaign, "Yaz İndirimi · 300 yerine 225 Saflaştırılmış Disk");
    EXPECT_EQ(shown.coin_sale_percent, 25);
    EXPECT_EQ(shown.coin_sale_old, 300);
    EXPECT_EQ(shown.rarity, "NADIR") << "default Unicode capitals: a plain I";
    // Installing with 9 switches the rarity to the larger bounds. Both 225 and 300 are rare on the
    // small scale, yet both fall below 1260, the top of the common band on the large one, so the
    // label changes whichever price is used.
    shop.install(9);
    EXPECT_EQ(pricing().actions("ball", "neon", balls, false).rarity, "YAYGIN");

    // The window's start runs, its end has ended.
    holdings.wallet = shop.wallet(1000, {}, 0, 900);
    EXPECT_TRUE(pricing().campaign_running("ball", "neon"));
    holdings.wallet = shop.wallet(1000, {}, 0, 1100);
    EXPECT_FALSE(pricing().campaign_running("ball", "neon"));
    EXPECT_TRUE(pricing().actions("ball", "neon", balls, false).campaign.isEmpty());

    // A free product has no rarity.
    EXPECT_TRUE(pricing().actions("ball", "classic", balls, false).rarity.isEmpty());
}

TEST_F(MarketPricingTest, APricingRuleGivesTheDiscountBadgeAndBothSaleLines) {
    // The rule holds the old coin price, the old heart price and the percentage. The overrides
    // below supply the prices now charged, 200 and 20, which are half of 400 and 40.
    shop.pricing.insert("disk:nova", PricingRule{400, 40, 50});
    shop.install();
    shop.coin_overrides.insert("disk:nova", 200);
    shop.heart_overrides.insert("disk:nova", 20);
    holdings.wallet = shop.wallet(1000);
    const QStringList disks = CosmeticCatalog(shop.market).style_ids("disk");
    // The expected text has the typographic minus sign, not a hyphen, and puts the percent sign
    // before the number as Turkish does.
    EXPECT_EQ(pricing().tile("disk", "nova", disks).discount, "−%50");
    const MarketPricing::Actions shown = pricing().actions("disk", "nova", disks, false);
    EXPECT_TRUE(shown.campaign.isEmpty()) << "a rule hides the campaign line";
    EXPECT_EQ(shown.coin_sale_percent, 50);
    EXPECT_EQ(shown.coin_sale_old, 400);
    EXPECT_EQ(shown.heart_sale_percent, 50);
    EXPECT_EQ(shown.heart_sale_old, 40);
    // Owned: no badge (no band) and no sale lines.
    holdings.wallet = shop.wallet(1000, {"disk:nova"});
    EXPECT_TRUE(pricing().tile("disk", "nova", disks).discount.isEmpty());
    EXPECT_EQ(pricing().actions("disk", "nova", disks, false).coin_sale_percent, 0);
}

TEST_F(MarketPricingTest, AnUnlistedOwnedProductSaysItLeftTheShop) {
    shop.offer("disk:nova").listed = false;
    shop.offer("disk:nova").price = 250;
    shop.install();
    holdings.wallet = shop.wallet(0, {"disk:nova"});
    // The notice arrives in the same field as a campaign line, so the two share one place. The id
    // list is written out by hand here instead of being read from the catalogue.
    EXPECT_EQ(pricing().actions("disk", "nova", {"plain", "nova"}, false).campaign,
              "Satıştan kaldırıldı · Koleksiyonunda kalır");
}

TEST(MarketRarityTest, BoundsAreInclusiveAndScaledBySeven) {
    const struct {
        qint64 price;
        bool scaled;
        // Each pair sits on both sides of a bound. Scaling multiplies the last price of a band,
        // not the first of the next: 180 * 7 = 1260 is still common and 449 * 7 = 3143 still epic,
        // so 3144 is already legendary although 450 * 7 is 3150.
        const char *label;
    } cases[] = {{180, false, "Yaygın"}, {181, false, "Nadir"},    {300, false, "Nadir"},   {449, false, "Destansı"},
                 {450, false, "Efsanevi"}, {1260, true, "Yaygın"}, {1261, true, "Nadir"},   {3143, true, "Destansı"},
                 {3144, true, "Efsanevi"}};
    for (const auto &c : cases) {
        EXPECT_EQ(MarketPricing::rarity_label(c.price, c.scaled), QString::fromUtf8(c.label)) << c.price;
    }
}

// The delay is the distance to the next start or end plus a tenth of a second, capped at 30. From
// 895 the start at 900 is 5 away, giving 5.1; from 1000 the end is 100 away, so the cap applies. A
// boundary reached exactly no longer counts.
TEST_F(MarketPricingTest, TheRefreshComesAtTheNextCampaignBoundary) {
    EXPECT_DOUBLE_EQ(MarketPricing::refresh_delay_s(shop.market, 895), 5.1) << "start ahead";
    EXPECT_DOUBLE_EQ(MarketPricing::refresh_delay_s(shop.market, 1000), 30.0) << "end 100 s ahead";
    EXPECT_DOUBLE_EQ(MarketPricing::refresh_delay_s(shop.market, 1095), 5.1) << "end ahead";
    EXPECT_DOUBLE_EQ(MarketPricing::refresh_delay_s(shop.market, 5000), 30.0) << "nothing ahead";
    EXPECT_DOUBLE_EQ(MarketPricing::refresh_delay_s(shop.market, 1100), 30.0) << "the end itself is behind";
}

TEST_F(MarketPricingTest, ActivationAndTheEquippedPair) {
    holdings.wallet = shop.wallet(1000, {"ball:neon"});
    holdings.disk_skin = "nova";  // not owned: the ball's equip sends the free disc
    // The pair is disc first, ball second. Equipping a ball sends the current disc along, and one
    // that isn't owned is replaced by the free disc.
    EXPECT_EQ(pricing().equip_pair("ball", "neon"), std::make_pair(QString("plain"), QString("neon")));
    holdings.wallet = shop.wallet(1000, {"ball:neon", "disk:nova"});
    EXPECT_EQ(pricing().equip_pair("ball", "neon"), std::make_pair(QString("nova"), QString("neon")));
    using A = MarketPricing::Activation;
    EXPECT_EQ(pricing().activation("ball", "neon"), A::EQUIP);
    EXPECT_EQ(pricing().activation("trail", "none"), A::STYLE);
    EXPECT_EQ(pricing().activation("disk", "aurora"), A::PURCHASE);
    EXPECT_EQ(pricing().activation("tifo", "crest_gold"), A::SHOW_BASE);
    EXPECT_EQ(pricing().activation("badge", "champion"), A::NOTHING);
    // The same disc goes from purchase to connect once the wallet is gone, and then to nothing
    // once busy is set, which shows that the busy flag outranks the missing wallet.
    holdings.wallet.clear();
    EXPECT_EQ(pricing().activation("disk", "aurora"), A::CONNECT);
    holdings.busy = true;
    EXPECT_EQ(pricing().activation("disk", "aurora"), A::NOTHING);
}

}  // namespace
}  // namespace kovrat
