/*
 * Tests how MarketUpdate fetches a signed catalogue and hands it to the fixture's RemoteMarket.
 * start(false) installs a newer catalogue directly, while start(true) just holds it as
 * pending_envelope until someone installs it. Both go through the same remote_market, so a
 * revision installed early in a test decides what counts as newer later on. finished marks the end
 * of a fetch, not its success, so the tests look at the revision and the held envelope as well.
 */
#include "core/catalog/remote_market.h"
#include "server/faces/market_face.h"
#include "server/game_server.h"
#include "service_test_support.h"
#include "services/market_update.h"
#include "support/scripted_http_server.h"

#include <QDir>
#include <QFile>

namespace kovrat {
namespace {

// Overrides the virtual endpoint so that the fetch goes to a local server. The market is passed on
// by reference and has to outlive the update.
class PointedMarketUpdate : public MarketUpdate {
public:
    PointedMarketUpdate(RemoteMarket &market, QUrl url) : MarketUpdate(market), address(std::move(url)) {}
    QUrl endpoint() const override { return address; }
    QUrl address;
};

class MarketUpdateTest : public testing::SignedDocumentTest {
protected:
    void SetUp() override {
        SignedDocumentTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked here
        // before going on.
        if (IsSkipped()) return;
        ASSERT_TRUE(market.listen());
    }

    // The server's first catalogue at `revision`, with an extra disc whose colour is `colour`.
    static QVariantMap catalog(qint64 revision, const QString &colour = "ff8800") {
        // Builds on the server's own first catalogue, so its products stay unchanged and only the
        // revision and the extra disc vary between calls.
        QVariantMap out = QJsonDocument::fromJson(server::MarketFace::first_catalog()).toVariant().toMap();
        out["revision"] = revision;
        QVariantList products = out["products"].toList();
        products.append(QVariantMap{{"id", "disk:kuyruk_yildizi"}, {"name", "Kuyruklu Yıldız"}, {"template", "plain"},
                                    {"colors", QVariantList{colour}}, {"texture", ""}, {"speed", 1.0}, {"scale", 1.0}});
        // toList returned a copy, so the longer list has to be written back. The same holds for
        // the offers.
        out["products"] = products;
        QVariantList offers = out["offers"].toList();
        // The offer carries the same id as the product above. The null pointer becomes a JSON
        // null, meaning the key is present without a value.
        offers.append(QVariantMap{{"id", "disk:kuyruk_yildizi"}, {"price", 900}, {"listed", true},
                                  {"campaign", QVariant::fromValue(nullptr)}});
        out["offers"] = offers;
        return out;
    }

    // One fetch against the scripted server; true when `finished` came once.
    bool fetch(MarketUpdate &update, const QByteArray &body, bool preview) {
        market.answer(200, body);
        QSignalSpy finished(&update, &MarketUpdate::finished);
        update.start(preview);
        // A refused catalogue gives true as well: this says that the fetch ended properly, not
        // that anything was installed or held.
        return finished.wait(5000) && finished.size() == 1 && update.complete() && !update.busy();
    }

    testing::ScriptedHttpServer market;
};

TEST_F(MarketUpdateTest, ApplyInstallsANewerCatalogueAndRotatesTheCache) {
    PointedMarketUpdate update(remote_market, market.url("/market"));
    ASSERT_TRUE(fetch(update, envelope(catalog(1)), false));
    EXPECT_EQ(remote_market.revision(), 1);
    ASSERT_TRUE(fetch(update, envelope(catalog(2)), false));  // the same object fetches again
    EXPECT_EQ(remote_market.revision(), 2);
    const QDir cache(RemoteMarket::directory());
    EXPECT_TRUE(QFile::exists(cache.filePath("current.json")));
    // The second install is what makes a previous file necessary: revision 2 becomes the current
    // one after revision 1.
    EXPECT_TRUE(QFile::exists(cache.filePath("previous.json")));
    EXPECT_TRUE(update.pending_envelope().isEmpty());
}

TEST_F(MarketUpdateTest, PreviewHoldsOnlyANewerCompatibleCatalogue) {
    PointedMarketUpdate update(remote_market, market.url("/market"));
    ASSERT_TRUE(fetch(update, envelope(catalog(1)), false));

    // Takes the envelope signed for revision 3 and swaps in the payload of revision 4, so the
    // signature no longer fits the content.
    QVariantMap forged = QJsonDocument::fromJson(envelope(catalog(3))).toVariant().toMap();
    forged["payload"] = QString::fromLatin1(compact(catalog(4)).toBase64());
    // Each body fails for its own reason. Revision 1 is not newer than the installed one, and the
    // second has a newer revision 3 but turns the installed disc from ff8800 to 0088ff.
    const QList<QPair<const char *, QByteArray>> held_nothing{
        {"the installed revision", envelope(catalog(1))},
        {"an installed product changed", envelope(catalog(3, "0088ff"))},
        {"forged signature", compact(forged)},
        {"not JSON", "market"},
    };
    for (const auto &[name, body] : held_nothing) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fetch(update, body, true));
        EXPECT_TRUE(update.pending_envelope().isEmpty());
        EXPECT_EQ(remote_market.revision(), 1);
    }
    // Revision 3 again, this time with the disc's colour unchanged, and it is held. The colour was
    // therefore what ruled it out above.
    ASSERT_TRUE(fetch(update, envelope(catalog(3)), true));
    EXPECT_FALSE(update.pending_envelope().isEmpty());
    EXPECT_EQ(remote_market.revision(), 1);  // held, not installed
    EXPECT_TRUE(remote_market.install(update.pending_envelope()));
    EXPECT_EQ(remote_market.revision(), 3);
}

// The held catalogue installs as the preview read it: its signature is not verified a second time (here a key
// that verifies nothing would refuse it), and it is stored in the cache like any other.
TEST_F(MarketUpdateTest, AHeldCatalogueInstallsWithoutASecondVerification) {
    PointedMarketUpdate update(remote_market, market.url("/market"));
    ASSERT_TRUE(fetch(update, envelope(catalog(1)), false));
    ASSERT_TRUE(fetch(update, envelope(catalog(2)), true));
    // Copied beforehand, because install_pending empties the held envelope and the comparison
    // below still needs it.
    const QVariantMap held = update.pending_envelope();
    ASSERT_FALSE(held.isEmpty());
    remote_market.use_public_key("not a key");
    // Proves that the new key refuses this very envelope, so the install that follows cannot have
    // verified it again.
    EXPECT_FALSE(remote_market.decode(held));
    EXPECT_TRUE(update.install_pending());
    EXPECT_EQ(remote_market.revision(), 2);
    EXPECT_EQ(remote_market.envelope, held);
    EXPECT_TRUE(update.pending_envelope().isEmpty());
    EXPECT_FALSE(update.install_pending());  // nothing held any more
    EXPECT_TRUE(QFile::exists(QDir(RemoteMarket::directory()).filePath("previous.json")));
}

TEST_F(MarketUpdateTest, PauseEndsTheFetchAtOnceWithNothingHeld) {
    market.never_answer();
    PointedMarketUpdate update(remote_market, market.url("/market"));
    QSignalSpy finished(&update, &MarketUpdate::finished);
    update.start(true);
    ASSERT_TRUE(update.busy());
    update.start(true);  // under way: nothing
    update.on_paused();
    // on_paused emits finished before it returns, so no wait is needed. The fetch counts as
    // complete although no reply came.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(update.busy());
    EXPECT_TRUE(update.complete());
    EXPECT_TRUE(update.pending_envelope().isEmpty());
}

TEST_F(MarketUpdateTest, TheRealServerCatalogueInstalls) {
    // Declared before the server, so the folder is deleted after the server is destroyed.
    QTemporaryDir folder;
    server::GameServer real;
    server::GameServer::Settings settings;
    settings.data_folder = folder.path();
    ASSERT_TRUE(real.start(settings));
    // The origin is asked for after start, once the server is running.
    PointedMarketUpdate update(remote_market, QUrl(real.origin() + "/market"));
    QSignalSpy finished(&update, &MarketUpdate::finished);
    update.start(false);
    ASSERT_TRUE(finished.wait(5000));
    // The revision comes from the server's unmodified first catalogue, without the extra disc that
    // catalog() adds.
    EXPECT_EQ(remote_market.revision(), 1);
    EXPECT_TRUE(remote_market.products.contains("disk:plain"));
}

}  // namespace
}  // namespace kovrat
