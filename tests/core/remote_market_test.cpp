/*
 * Checks how a signed market catalogue is validated, installed and cached. An envelope carries a
 * base64 payload and a base64 signature; `decode` validates it, and `install` also applies the
 * rules against the installed catalogue before it changes memory and disk. On disk an install
 * writes `incoming.tmp`, renames `current.json` to `previous.json`, then renames the staging file
 * to `current.json`. Several tests call `reset` and `load_cached` to play a restart that has
 * nothing but those files. The last tests check the static value, body and text rules without a
 * fixture.
 */
#include "core/base/safe_file.h"
#include "core/catalog/remote_market.h"
#include "market_fixture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

using kovrat::CosmeticCatalog;
using kovrat::RemoteMarket;
using kovrat::SafeFile;

namespace {

// Encodes a plain red image in memory, so a test can choose the pixel size it needs. The buffer
// has to be open for writing before `save` can fill `bytes`.
QString png_base64(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

class RemoteMarketTest : public kovrat::testing::MarketFixture {
protected:
    QString cache(const char *name) const { return path(QStringLiteral("market/") + QLatin1String(name)); }
};

TEST_F(RemoteMarketTest, ValidCatalogueInstallsAndIsCached) {
    const QVariantMap env = envelope(catalog(3, {product("disk:flag_peru", "turkey")}));
    ASSERT_TRUE(market.decode(env).has_value());
    ASSERT_TRUE(market.install(env));
    EXPECT_EQ(market.revision(), 3);
    EXPECT_EQ(market.envelope, env);
    // The product passed to `catalog` comes after 73 others, which makes 74 keys with
    // `disk:flag_peru` last.
    EXPECT_EQ(market.product_keys.size(), 74);
    EXPECT_EQ(market.product_keys.last(), "disk:flag_peru");
    EXPECT_EQ(market.offers.value("disk:flag_peru").price, 250);
    EXPECT_EQ(market.template_of("disk", "flag_peru"), "turkey");
    // An id without a recipe is returned as its own template.
    EXPECT_EQ(market.template_of("disk", "unknown"), "unknown");
    EXPECT_TRUE(QFile::exists(cache("current.json")));
    // A first install has no older envelope to keep, so `previous.json` appears only from the
    // second install on.
    EXPECT_FALSE(QFile::exists(cache("previous.json")));
    EXPECT_FALSE(QFile::exists(cache("incoming.tmp")));
    // Reads the file back on its own, to show that the cache holds the whole envelope, signature
    // included, and can be verified again after a restart.
    const std::optional<QVariant> stored = RemoteMarket::read_envelope(cache("current.json"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->toMap(), env);
}

TEST_F(RemoteMarketTest, ForgedOrInvalidCataloguesAreRefused) {
    const QVariantMap good = catalog(2);
    const QByteArray good_payload = QJsonDocument::fromVariant(good).toJson(QJsonDocument::Compact);
    const QVariantMap good_env = signed_bytes(good_payload);
    const QString signature = good_env.value("signature").toString();
    // The signature cases below rely on this ending. A 2048-bit key signs with 256 bytes, which is
    // 85 groups of three and one byte over: 344 characters, the last two `=`. Replacing `==` by
    // `A=` gives 257 bytes and by `AA` 258, both at the same text length.
    ASSERT_TRUE(signature.endsWith("=="));

    auto with_signature = [&](const QString &text) {
        QVariantMap env = good_env;
        env.insert("signature", text);
        return env;
    };
    // An empty `offers` means matching offers are made from the products, so a case breaks one
    // thing at a time. It also means that a catalogue with no offers at all cannot be built
    // through this helper.
    auto with_products = [&](const QVariantList &products, QVariantList offers = {}) {
        return envelope(catalog(2, products, offers.isEmpty() ? offers_for(products) : offers));
    };
    QVariantList products = builtin_products(false);  // 67 items, the smallest valid catalogue
    QVariantList sixty_six = products;
    sixty_six.removeLast();
    QVariantList duplicate = products;
    duplicate.append(products.first());
    QVariantList missing_offer_list = offers_for(products);
    missing_offer_list.removeLast();
    // Only the price of `disk:plain` changes, from free to 1.
    QVariantList paid_free = offers_for(products);
    paid_free[0] = offer("disk:plain", 1);
    QVariantList one_tifo = products;
    one_tifo.append(product("tifo:crest", "crest"));
    // Starts from the full built-in list, unlike its neighbours. With the shorter list the tifo
    // would be refused for the missing others, and the colour rule would go untested.
    QVariantList palette_without_colors = builtin_products();
    palette_without_colors.append(product("tifo:palette_red", "crest"));
    QVariantList coloured_builtin = products;
    coloured_builtin[1] = product("disk:turkey", "turkey", {"ff0000"});
    // U+202E reverses the direction of the text after it, so a name could be shown differently
    // from what it contains.
    QVariantList bidi_name = products;
    bidi_name.append(product("disk:flag_x", "turkey", {}, QStringLiteral("Kötü\u202eadı")));
    QVariantList control_name = products;
    control_name.append(product("disk:flag_x", "turkey", {}, QStringLiteral("Kötü\x85")));
    // The `neon` ball takes two colours, as in RevisionAndLookRules; one is too few.
    QVariantList wrong_color_count = products;
    wrong_color_count.append(product("ball:duo", "neon", {"ff0000"}));
    QVariantList texture_on_ball = products;
    texture_on_ball.append(product("ball:duo", "neon", {}, "Ürün", png_base64(4, 4)));
    QVariantList oversized_texture = products;
    oversized_texture.append(product("disk:big", "plain", {}, "Ürün", png_base64(257, 8)));
    // Keeps the id of offer 5, so the list still matches the products and the fault is the
    // campaign price of 101 against the normal 100.
    QVariantList costly_campaign = offers_for(products);
    costly_campaign[5] = offer(costly_campaign[5].toMap().value("id").toString(), 100,
                               QVariantMap{{"title", "Yaz"}, {"price", 101}, {"start", 10}, {"end", 20}});
    // This change and the next two are made before `envelope` signs the catalogue. The signature
    // is therefore good, and the refusal has to come from the content rules.
    QVariantMap free_pricing = catalog(2);
    free_pricing.insert("pricing", QVariantMap{{"disk:plain", QVariantMap{{"coins", 5}, {"hearts", 0}, {"discount", 0}}}});
    QVariantMap zero_pricing = catalog(2);
    zero_pricing.insert("pricing", QVariantMap{{"chest", QVariantMap{{"coins", 0}, {"hearts", 0}, {"discount", 0}}}});
    QVariantMap schema_2 = catalog(2);
    schema_2.insert("schema", 2);
    QVariantMap extra_member = good_env;
    extra_member.insert("note", "x");
    // Swaps the revision in the payload bytes but keeps the old signature. The search text must
    // match the compact JSON exactly: with a space after the colon nothing would be replaced and
    // the envelope would stay valid.
    QByteArray tampered = good_payload;
    tampered.replace("\"revision\":2", "\"revision\":9");

    const std::pair<const char *, QVariantMap> cases[] = {
        {"signature of 343 characters", with_signature(signature.left(343))},
        {"signature of 345 characters", with_signature(signature + "A")},
        {"344 characters without two '='", with_signature(signature.left(342) + "A=")},
        {"344 characters decoding to 258 bytes", with_signature(signature.left(342) + "AA")},
        {"bad padding scheme", {{"payload", good_env.value("payload")},
                                {"signature", QString::fromLatin1(kovrat::testing::TestSigningKey::shared()
                                                                      .sign(good_payload, true).toBase64())}}},
        {"signature of another key", {{"payload", good_env.value("payload")},
                                      {"signature", QString::fromLatin1(kovrat::testing::TestSigningKey(2048)
                                                                            .sign(good_payload).toBase64())}}},
        {"payload changed after signing", {{"payload", QString::fromLatin1(tampered.toBase64())}, {"signature", signature}}},
        {"extra envelope member", extra_member},
        {"66 products", with_products(sixty_six)},
        {"duplicate product id", with_products(duplicate)},
        {"product without offer", with_products(products, missing_offer_list)},
        {"paid free item", with_products(products, paid_free)},
        {"one tifo without the others", with_products(one_tifo)},
        {"tifo palette without colours", with_products(palette_without_colors)},
        {"built-in item with its own colours", with_products(coloured_builtin)},
        {"name with a bidirectional override", with_products(bidi_name)},
        {"name with a control character", with_products(control_name)},
        {"wrong number of colours", with_products(wrong_color_count)},
        {"texture on a ball", with_products(texture_on_ball)},
        {"texture of 257 pixels", with_products(oversized_texture)},
        {"campaign dearer than the offer", with_products(products, costly_campaign)},
        {"pricing for a free item", envelope(free_pricing)},
        {"pricing without any price", envelope(zero_pricing)},
        {"schema 2", envelope(schema_2)},
    };
    // A refused envelope must leave the market as it was, so the revision stays 0 through the
    // whole table and one market object can serve all cases.
    for (const auto &[name, env] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(market.decode(env).has_value());
        EXPECT_FALSE(market.install(env));
        EXPECT_EQ(market.revision(), 0);
    }
    EXPECT_FALSE(QFile::exists(cache("current.json")));
    // The unchanged catalogue itself passes, with and without tifos.
    EXPECT_TRUE(market.install(good_env));
    // The 67-item list used as the base above is valid itself, so the refusals come from the
    // changes made to it.
    EXPECT_TRUE(market.decode(with_products(products)).has_value());
}

// Walks one market through several updates. A new catalogue needs a higher revision and must keep
// the products already installed with their look, while a name may change.
TEST_F(RemoteMarketTest, RevisionAndLookRules) {
    const QVariantMap first = envelope(catalog(5, {product("ball:duo", "neon", {"112233", "445566"}, "İkili")}));
    ASSERT_TRUE(market.install(first));

    // Re-installing the installed envelope succeeds and touches no file.
    QFile::remove(cache("current.json"));
    // The file was deleted just before, so if it came back the repeated install would have written
    // to disk.
    EXPECT_TRUE(market.install(first));
    EXPECT_FALSE(QFile::exists(cache("current.json")));

    // Revision 5 again, but with another name: the same number may not stand for different
    // content.
    const QVariantMap same_revision = envelope(catalog(5, {product("ball:duo", "neon", {"112233", "445566"}, "Yeni")}));
    EXPECT_FALSE(market.install(same_revision));
    const QVariantMap older = envelope(catalog(4, {product("ball:duo", "neon", {"112233", "445566"})}));
    // The older catalogue decodes, so it is refused for its revision and not for a fault in its
    // content.
    ASSERT_TRUE(market.decode(older).has_value());
    EXPECT_FALSE(market.compatible(*market.decode(older)));
    EXPECT_FALSE(market.install(older));
    // One digit of the second colour differs. Even with a higher revision, a product that is
    // already installed may not change its look.
    const QVariantMap recoloured = envelope(catalog(6, {product("ball:duo", "neon", {"112233", "445567"})}));
    EXPECT_FALSE(market.install(recoloured));
    // Leaves out `ball:duo`, which is installed, and is refused although revision 6 is newer.
    const QVariantMap dropped = envelope(catalog(6));
    EXPECT_FALSE(market.install(dropped));
    EXPECT_EQ(market.revision(), 5);

    const QVariantMap renamed = envelope(catalog(6, {product("ball:duo", "neon", {"112233", "445566"}, "Yeniden")}));
    ASSERT_TRUE(market.install(renamed));
    // Stops the test here if the recipe is missing, because the next line dereferences the
    // pointer.
    ASSERT_NE(market.recipe("ball", "duo"), nullptr);
    EXPECT_EQ(market.recipe("ball", "duo")->name, "Yeniden");
    // The file deleted earlier is back, which shows that this install, unlike the repeated one,
    // wrote the cache.
    EXPECT_TRUE(QFile::exists(cache("current.json")));
}

TEST_F(RemoteMarketTest, DamagedCurrentFallsBackToPreviousAndIsDeletedOnTheNextInstall) {
    const QVariantMap one = envelope(catalog(1));
    const QVariantMap two = envelope(catalog(2));
    ASSERT_TRUE(market.install(one));
    ASSERT_TRUE(market.install(two));
    ASSERT_EQ(RemoteMarket::read_envelope(cache("previous.json"))->toMap(), one);
    // Still readable JSON with both members, so it is the check of the signature that must reject
    // it.
    write("market/current.json", "{\"payload\":\"AAAA\",\"signature\":\"broken\"}");

    market.reset();
    market.load_cached();
    EXPECT_EQ(market.revision(), 1);

    const QVariantMap three = envelope(catalog(3));
    ASSERT_TRUE(market.install(three));
    EXPECT_EQ(RemoteMarket::read_envelope(cache("current.json"))->toMap(), three);
    // The damaged `current.json` was not moved over `previous.json`. Otherwise revision 1, the
    // last good envelope, would be lost and a second fault would leave nothing to load.
    EXPECT_EQ(RemoteMarket::read_envelope(cache("previous.json"))->toMap(), one);
}

TEST_F(RemoteMarketTest, NewestOfTheTwoCachedEnvelopesWins) {
    ASSERT_TRUE(market.install(envelope(catalog(1))));
    ASSERT_TRUE(market.install(envelope(catalog(2))));
    // Clears the catalogue in memory and leaves the files: `current.json` with revision 2 and
    // `previous.json` with revision 1.
    market.reset();
    market.load_cached();
    EXPECT_EQ(market.revision(), 2);
    // Loading writes nothing.
    EXPECT_FALSE(QFile::exists(cache("incoming.tmp")));
}

TEST_F(RemoteMarketTest, CrashBetweenTheCacheStepsLeavesALoadablePreviousEnvelope) {
    ASSERT_TRUE(market.install(envelope(catalog(1))));
    // The rename of current.json to previous.json succeeds, the one of incoming.tmp to current.json fails.
    SafeFile::fail_move(2);
    EXPECT_FALSE(market.install(envelope(catalog(2))));
    EXPECT_EQ(market.revision(), 1);  // nothing changed in memory
    // This is the state of a crash between the two renames: no current file, revision 1 under the
    // previous name and revision 2 still staged.
    EXPECT_FALSE(QFile::exists(cache("current.json")));
    EXPECT_TRUE(QFile::exists(cache("previous.json")));
    EXPECT_TRUE(QFile::exists(cache("incoming.tmp")));

    market.reset();
    market.load_cached();
    // Loading takes revision 1 from `previous.json`; the staged revision 2 is not picked up
    // although it is on disk.
    EXPECT_EQ(market.revision(), 1);
    // The next install overwrites the leftover staging file.
    ASSERT_TRUE(market.install(envelope(catalog(2))));
    EXPECT_EQ(market.revision(), 2);
    EXPECT_FALSE(QFile::exists(cache("incoming.tmp")));
}

TEST_F(RemoteMarketTest, FailedStagingWriteRefusesAndKeepsTheCache) {
    ASSERT_TRUE(market.install(envelope(catalog(1))));
    const QByteArray current = read("market/current.json");
    // Set after the first install, so that it hits the staging write of the second. That write
    // comes before the renames, which is why `current.json` keeps its bytes.
    SafeFile::fail_next_write_after(100);
    EXPECT_FALSE(market.install(envelope(catalog(2))));
    EXPECT_EQ(read("market/current.json"), current);
    EXPECT_EQ(market.revision(), 1);
}

TEST_F(RemoteMarketTest, TexturesAreCheckedAndFlagDiscsDecodeLazily) {
    QVariantMap bad_pixels = product("disk:glitch", "plain", {}, "Bozuk", png_base64(8, 8));
    // Keep the PNG header intact and break the image data behind it.
    QByteArray broken = QByteArray::fromBase64(bad_pixels.value("texture").toString().toLatin1());
    // A PNG starts with an 8-byte signature and a 25-byte header chunk, which end at byte 33.
    // Overwriting from byte 40 on leaves width and height readable but ruins the pixels.
    for (qsizetype i = 40; i < broken.size(); ++i) broken[i] = 'x';
    bad_pixels.insert("texture", QString::fromLatin1(broken.toBase64()));
    const QVariantMap env_bad = envelope(catalog(1, {bad_pixels}));
    EXPECT_TRUE(market.decode(env_bad).has_value());  // the header passes validation...
    EXPECT_FALSE(market.install(env_bad));           // ...but the image does not decode

    ASSERT_TRUE(market.install(envelope(catalog(1, {product("disk:flag_peru", "turkey", {}, "Peru", png_base64(16, 8))}))));
    // Headless (the tests run offscreen): no texture is kept or decoded.
    EXPECT_TRUE(market.disk_texture("flag_peru").isNull());
    EXPECT_TRUE(market.disk_texture("plain").isNull());
}

TEST(RemoteMarketRules, ValueTests) {
    EXPECT_TRUE(RemoteMarket::valid_b64("QUJD"));
    EXPECT_TRUE(RemoteMarket::valid_b64("QUI="));
    EXPECT_TRUE(RemoteMarket::valid_b64("QQ=="));
    // In order: empty text, a length that is no multiple of four, three padding signs, padding in
    // the middle, a trailing newline, a character of the URL alphabet, and padding at the start.
    for (const char *bad : {"", "QUJ", "Q===", "QU=D", "QUJD\n", "QUJ-", "=QUJ"}) {
        EXPECT_FALSE(RemoteMarket::valid_b64(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_TRUE(RemoteMarket::valid_key("disk:flag_peru"));
    EXPECT_TRUE(RemoteMarket::valid_key("tifo:a1_b"));
    // In order: a kind that is not accepted, no colon, no name, an upper-case letter, a leading
    // digit, a second colon, a hyphen, and a name of 33 characters, which is too long.
    for (const char *bad : {"badge:starter", "disk", "disk:", "disk:Flag", "disk:1x", "disk:a:b", "disk:a-b",
                            "ball:abcdefghijabcdefghijabcdefghijabc"}) {
        EXPECT_FALSE(RemoteMarket::valid_key(QString::fromLatin1(bad))) << bad;
    }
    // Keys come from parsed JSON as variants, so a number must be refused instead of being turned
    // into text.
    EXPECT_FALSE(RemoteMarket::valid_key(5));
    // A whole number stored as a double counts as an integer. A bool does not, although QVariant
    // could convert `true` to 1.
    EXPECT_TRUE(RemoteMarket::integer(3.0, 0, 5));
    EXPECT_FALSE(RemoteMarket::integer(true, 0, 5));
    EXPECT_FALSE(RemoteMarket::safe_text("", 40));
    // U+2066 is an invisible direction mark, refused like the override in the catalogue names
    // above.
    EXPECT_FALSE(RemoteMarket::safe_text(QStringLiteral("a\u2066b"), 40));
    EXPECT_TRUE(RemoteMarket::safe_text(QStringLiteral("Güneş Hanedanı"), 40));
    // The limit counts characters: 40 emoji are 80 UTF-16 units and still fit; 41 do not.
    QString emoji;
    for (int i = 0; i < 40; ++i) emoji += QStringLiteral("\U0001F3C6");
    EXPECT_TRUE(RemoteMarket::safe_text(emoji, 40));
    EXPECT_FALSE(RemoteMarket::safe_text(emoji + QStringLiteral("\U0001F3C6"), 40));
    EXPECT_FALSE(RemoteMarket::safe_text(QString(41, u'a'), 40));
}

TEST(RemoteMarketRules, BodyParsing) {
    // Tab, carriage return and line feed are allowed between the JSON tokens, while the control
    // character 1 below is not.
    EXPECT_TRUE(RemoteMarket::parse_body("{\"a\":\t1}\r\n"));
    EXPECT_FALSE(RemoteMarket::parse_body(""));
    EXPECT_FALSE(RemoteMarket::parse_body("{\"a\":\"\xc3\xa7\"}"));  // a byte above 126
    EXPECT_FALSE(RemoteMarket::parse_body("{\"a\":\"\x01\"}"));
    EXPECT_FALSE(RemoteMarket::parse_body("{\"a\":"));
    EXPECT_FALSE(RemoteMarket::parse_body(QByteArray(RemoteMarket::MAX_BODY_BYTES + 1, ' ')));
}

TEST(RemoteMarketRules, CampaignText) {
    // The first argument holds the two normal prices and the percentage, followed by the two
    // reduced prices: 20 percent off 500 gives 400. A price of 0 is left out of the text, so no
    // second currency appears here.
    EXPECT_EQ(RemoteMarket::campaign_text({500, 0, 20}, 400, 0), QStringLiteral("%20 İNDİRİM · 500 → 400 Saflaştırılmış Disk"));
    EXPECT_EQ(RemoteMarket::campaign_text({50, 10, 1}, 49, 9),
              QStringLiteral("%1 İNDİRİM · 50 → 49 Saflaştırılmış Disk · 10 → 9 Disk Kalbi"));
    // Without a discount there is no campaign, and the text is empty.
    EXPECT_EQ(RemoteMarket::campaign_text({50, 0, 0}, 50, 0), QString());
}

}  // namespace
