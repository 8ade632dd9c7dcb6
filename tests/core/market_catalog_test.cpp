/*
 * Parses market catalogues into their typed form and checks that writing them back loses nothing,
 * then checks which changes to a product count as a change of looks. The documents are built as
 * QVariant maps with the helpers of MarketFixture and altered member by member before parsing. No
 * signature is involved here: MarketCatalog::parse gets the content directly.
 */
#include "core/catalog/market_catalog.h"
#include "market_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

class MarketCatalogTest : public testing::MarketFixture {
protected:
    // Makes a real PNG in memory, a green square, as the Base64 text a product carries in
    // "texture".
    static QString png_base64(int side) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QString::fromLatin1(bytes.toBase64());
    }
};

// The typed catalogue holds everything of the document: read and written back, a catalogue with a campaign,
// a hidden offer, own colours, a texture and pricing rules is the same JSON text.
TEST_F(MarketCatalogTest, ReadsEveryMemberAndWritesTheSameText) {
    QVariantList products = builtin_products();
    // Speed and scale differ from the 1.0 that product() fills in, so a reader that dropped them
    // could not give back the same text.
    QVariantMap duo = product("ball:duo", "neon", {"112233", "AABBCC"}, "İkili");
    duo.insert("speed", 0.75);
    duo.insert("scale", 1.25);
    products.append(duo);
    products.append(product("disk:glow", "plain", {"ff8800"}, "Işıltı", png_base64(4)));
    // Offers follow the order of the products, so the last one belongs to "disk:glow" and the one
    // before it to "ball:duo".
    QVariantList offers = offers_for(products);
    // toMap() gives a copy, so the changed offer has to be stored back into the list.
    QVariantMap sale = offers.last().toMap();
    sale.insert("campaign", QVariantMap{{"title", "Bahar"}, {"price", 100}, {"start", 1700000000}, {"end", 1700086400}});
    offers.last() = sale;
    QVariantMap hidden = offers[offers.size() - 2].toMap();
    hidden.insert("listed", false);
    offers[offers.size() - 2] = hidden;
    QVariantMap document = catalog(7, products, offers);
    document.insert("pricing", QVariantMap{{"chest", QVariantMap{{"coins", 900}, {"hearts", 90}, {"discount", 20}}},
                                           {"ball:duo", QVariantMap{{"coins", 250}, {"hearts", 0}, {"discount", 0}}}});
    // The map keeps its keys sorted, so this text is sorted too, and to_json() has to produce the
    // same key order to match it byte for byte.
    const QByteArray text = QJsonDocument::fromVariant(document).toJson(QJsonDocument::Compact);

    const std::optional<MarketCatalog> read = MarketCatalog::parse(QJsonDocument::fromJson(text).toVariant());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->revision, 7);
    const MarketProduct &read_duo = read->products[read->products.size() - 2];
    EXPECT_EQ(read_duo.category(), "ball");
    EXPECT_EQ(read_duo.item(), "duo");
    EXPECT_EQ(read_duo.colors, (QStringList{"112233", "AABBCC"}));  // as written, either case
    EXPECT_EQ(read_duo.speed, 0.75);
    const MarketOffer &read_sale = read->offers.last();
    ASSERT_TRUE(read_sale.campaign);
    EXPECT_EQ(read_sale.campaign->price, 100);
    EXPECT_EQ(read_sale.campaign->end, 1700086400);
    EXPECT_FALSE(read->offers[read->offers.size() - 2].listed);
    ASSERT_TRUE(read->pricing);
    EXPECT_EQ(read->pricing->value("chest"), (PricingRule{900, 90, 20}));
    EXPECT_EQ(read->to_json(), text);

    // Without "pricing" nothing of it is written either.
    document.remove("pricing");
    // Here the map is parsed as built, without a trip through text, so its integers have not
    // passed through a JSON number.
    const std::optional<MarketCatalog> plain = MarketCatalog::parse(document);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->pricing);
    EXPECT_FALSE(plain->to_variant().contains("pricing"));
}

// A newer catalogue may rename and reprice a product but not change how it looks.
TEST_F(MarketCatalogTest, OnlyTheLooksOfAProductMustStay) {
    // Key and template are fixed, so each comparison below differs from the installed product in
    // one member only: the name, the last digit of a colour, or the speed.
    const auto duo = [](const QVariantList &colors, const char *name, double speed) {
        QVariantMap out = product("ball:duo", "neon", colors, QString::fromUtf8(name));
        out.insert("speed", speed);
        return *MarketProduct::parse(out);
    };
    const MarketProduct installed = duo({"112233", "445566"}, "İkili", 1.0);
    EXPECT_TRUE(installed.same_looks(duo({"112233", "445566"}, "Yeni ad", 1.0)));
    EXPECT_FALSE(installed.same_looks(duo({"112233", "445567"}, "İkili", 1.0)));
    EXPECT_FALSE(installed.same_looks(duo({"112233", "445566"}, "İkili", 1.25)));
}

}  // namespace
}  // namespace kovrat
