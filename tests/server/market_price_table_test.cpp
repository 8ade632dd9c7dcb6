/*
 * Checks how the market face reads a price table and builds the first catalogue. Most refusal
 * cases start from one good table and change a single piece of its text, so each shows one rule.
 * The last test takes the packaged table's catalogue to text and back through the parser.
 */
#include "core/catalog/market_catalog.h"
#include "server/faces/market_face.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

const QByteArray GOOD = R"({"schema": 1, "list_prices": {"disk": 300, "ball": 250, "arena": 600, "celebration": 400,
                        "trail": 350, "impact": 350, "goal": 450, "tifo": 500}})";

// A piece that is not found leaves GOOD unchanged, and the refusal check then fails because the
// table is accepted. The spacing in GOOD must therefore match the pieces given here.
QByteArray with(const char *from, const char *to) {
    QByteArray text = GOOD;
    return text.replace(from, to);
}

TEST(MarketPriceTableTest, ReadsEveryCategoryOnceAndRefusesAnythingElse) {
    const auto prices = MarketFace::read_price_table(GOOD);
    ASSERT_TRUE(prices);
    EXPECT_EQ(prices->size(), 8);
    EXPECT_EQ(prices->value("ball"), 250);
    EXPECT_EQ(prices->value("tifo"), 500);

    // The misspelt "tifx" keeps the number of prices at eight, so a count alone would not catch
    // it.
    const std::pair<const char *, QByteArray> refused[] = {
        {"not JSON", "{\"schema\": 1,"},
        {"an array", "[1]"},
        {"another schema", with("\"schema\": 1", "\"schema\": 2")},
        {"an extra member", with("\"schema\": 1", "\"schema\": 1, \"note\": 0")},
        {"a category missing", with("\"tifo\": 500", "\"tifx\": 500")},
        {"an unknown category", with("\"tifo\": 500", "\"tifo\": 500, \"badge\": 10")},
        {"a price above the catalogue's", with("\"goal\": 450", "\"goal\": 100001")},
        {"a negative price", with("\"goal\": 450", "\"goal\": -1")},
        {"a fraction", with("\"goal\": 450", "\"goal\": 450.5")},
        {"a price as text", with("\"goal\": 450", "\"goal\": \"450\"")},
    };
    for (const auto &[name, text] : refused) {
        EXPECT_FALSE(MarketFace::read_price_table(text)) << name;
    }
}

// The packaged table makes a first catalogue that the client's own rules accept, and what the server signs is
// that catalogue's text as the client reads it back.
TEST(MarketPriceTableTest, ThePackagedTableMakesAValidFirstCatalogue) {
    const std::optional<MarketCatalog> first = MarketFace::first_market();
    ASSERT_TRUE(first);
    const QByteArray text = MarketFace::first_catalog();
    const std::optional<MarketCatalog> read = MarketCatalog::parse(QJsonDocument::fromJson(text).toVariant());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, *first);
    EXPECT_EQ(read->to_json(), text);
}

}  // namespace
}  // namespace kovrat::server
