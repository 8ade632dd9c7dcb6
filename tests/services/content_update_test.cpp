/*
 * Follows a content document from the channel through its checks into the catalogue and the cache
 * folder. ContentUpdate downloads an envelope, whose payload is signed, and reports its end
 * through finished; the outcome is then read from ContentCatalog, whose revision, announcement and
 * status text are static and so shared by the updates within a test. An accepted document becomes
 * current.json and the one before it previous.json. The tests assert both sides, since a refusal
 * must leave the catalogue and the files as they were. An update object serves for one check, so
 * each check builds a new one.
 */
#include "core/catalog/content_catalog.h"
#include "core/base/log.h"
#include "core/base/signature_verifier.h"
#include "server/game_server.h"
#include "service_test_support.h"
#include "services/content_update.h"
#include "support/scripted_http_server.h"

#include <QDir>
#include <QFile>

namespace kovrat {
namespace {

using testing::ScriptedHttpServer;

// Replaces endpoint() alone, so the rest of the check runs as in ContentUpdate while the request
// goes to the address a test chooses.
class PointedContentUpdate : public ContentUpdate {
public:
    explicit PointedContentUpdate(QUrl url) : address(std::move(url)) {}
    QUrl endpoint() const override { return address; }
    QUrl address;
};

class ContentUpdateTest : public testing::SignedDocumentTest {
protected:
    void SetUp() override {
        SignedDocumentTest::SetUp();
        // A skip in the base SetUp() returns from that function alone, so without this line the
        // rest of this one would still run.
        if (IsSkipped()) return;
        ASSERT_TRUE(channel.listen());
    }

    // Runs one check against the scripted channel and returns its final status text.
    QString check(const QByteArray &body, bool preview = false, const QByteArray &type = "application/json") {
        channel.answer(200, body, type);
        PointedContentUpdate update(channel.url("/content/channel.json"));
        // Connected before start() so that no signal is missed. The wait below needs a signal that
        // comes later, from the event loop; an update that ends inside start() is tested by the
        // size of the spy instead.
        QSignalSpy finished(&update, &ContentUpdate::finished);
        update.start(preview);
        EXPECT_TRUE(finished.wait(5000));
        EXPECT_EQ(finished.size(), 1);
        EXPECT_TRUE(update.complete());
        // The update is destroyed on return, so its pending body is copied out for tests that
        // activate it afterwards.
        held = update.pending_body();
        return ContentCatalog::last_result;
    }

    QString cache(const char *name) const { return QDir(ContentUpdate::directory()).filePath(name); }

    ScriptedHttpServer channel;
    QByteArray held;
};

TEST_F(ContentUpdateTest, ANewerDocumentIsInstalledAndTheCacheRotates) {
    EXPECT_EQ(check(envelope(content(3))), "İçerik güncellendi · r3");
    EXPECT_EQ(ContentCatalog::revision(), 3);
    EXPECT_EQ(ContentCatalog::announcement(), "Yeni sezon");
    EXPECT_EQ(check(envelope(content(4))), "İçerik güncellendi · r4");
    ContentUpdate reader;
    // Installing r4 moved r3 to previous.json, which leaves the last two installed documents on
    // disk.
    EXPECT_EQ(reader.cached(cache("current.json")).value("revision").toInt(), 4);
    EXPECT_EQ(reader.cached(cache("previous.json")).value("revision").toInt(), 3);
    // The temporary file must be gone once an install has finished.
    EXPECT_FALSE(QFile::exists(cache("incoming.tmp")));
    // The same or an older revision changes nothing.
    EXPECT_EQ(check(envelope(content(4))), "İçerik güncel · r4");
    // A lower revision is a normal outcome and not an error: the text names the held r4, not the
    // offered r2.
    EXPECT_EQ(check(envelope(content(2))), "İçerik güncel · r4");
}

// The offered documents carry a higher revision than the installed r5, so being too old cannot be
// the reason for a refusal.
TEST_F(ContentUpdateTest, RefusedEnvelopesKeepTheCachedDocument) {
    ASSERT_EQ(check(envelope(content(5))), "İçerik güncellendi · r5");
    const QByteArray current = read("content/current.json");

    // The signature belongs to revision 9 while the payload now says 10, so the envelope is well
    // formed but the two do not match.
    QVariantMap forged = QJsonDocument::fromJson(envelope(content(9))).toVariant().toMap();
    forged["payload"] = QString::fromLatin1(compact(content(10)).toBase64());  // signature of revision 9
    // This text is well-formed base64: 340 characters give 255 bytes and the padded group one
    // more, 256 in all.
    QVariantMap short_signature = forged;
    short_signature["signature"] = QString(340, u'A') + "AA==";
    // Only one character changes, so the length stays the same. Padding may stand at the end of
    // base64 text but not at index 100.
    QVariantMap padded_inside = QJsonDocument::fromJson(envelope(content(9))).toVariant().toMap();
    QString signature = padded_inside["signature"].toString();
    signature[100] = u'=';
    padded_inside["signature"] = signature;
    // Both this document and the next are signed properly; what rules them out is the client
    // range. One ends at 223 and the other begins at 225, which leaves 224 for the running client.
    QVariantMap other_build = content(9);
    other_build["max_client"] = 223;
    QVariantMap newer_build = content(9);
    newer_build["min_client"] = 225;
    // The payload has a fixed set of seven members, so even a signed one with an extra member is
    // refused.
    QVariantMap extra_member = content(9);
    extra_member["theme"] = "dark";

    const QList<QPair<const char *, QByteArray>> refused{
        {"forged signature", compact(forged)},
        {"signature of the wrong size", compact(short_signature)},
        {"'=' inside the signature", compact(padded_inside)},
        {"max_client 223", envelope(other_build)},
        {"min_client 225", envelope(newer_build)},
        {"eighth member", envelope(extra_member)},
        {"raw non-ASCII byte", envelope(content(9)).replace("\"}", "ş\"}")},
        {"not an object", "[]"},
    };
    for (const auto &[name, body] : refused) {
        SCOPED_TRACE(name);
        // The text is the same for each defect, which is why the trace names the case.
        EXPECT_EQ(check(body), "İçerik doğrulanamadı · Kayıtlı içerikle devam");
        EXPECT_EQ(ContentCatalog::revision(), 5);
        EXPECT_EQ(read("content/current.json"), current);
    }
}

TEST_F(ContentUpdateTest, TransferFailuresGoOnWithTheCache) {
    // The content type is checked as part of the transfer, so a valid envelope sent as text/plain
    // gets the transfer text and not the verification one. The next line shows that a charset
    // parameter after the type does no harm.
    EXPECT_EQ(check(envelope(content(2)), false, "text/plain"), "Güncelleme alınamadı · Kayıtlı içerikle devam");
    EXPECT_EQ(check(envelope(content(2)), false, "application/json; charset=utf-8"), "İçerik güncellendi · r2");
    // The body is a valid r3, so the status 500 alone must keep it from being installed.
    channel.answer(500, envelope(content(3)));
    PointedContentUpdate failing(channel.url("/content/channel.json"));
    QSignalSpy finished(&failing, &ContentUpdate::finished);
    failing.start();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(ContentCatalog::last_result, "Güncelleme alınamadı · Kayıtlı içerikle devam");
    EXPECT_EQ(ContentCatalog::revision(), 2);

    PointedContentUpdate refused(QUrl("http://example.com/content/channel.json"));
    QSignalSpy ended(&refused, &ContentUpdate::finished);
    refused.start();
    // No event loop runs between start() and this check, so finished was emitted inside start().
    // Waiting for it here would run into the time-out.
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(ContentCatalog::last_result, "Güncelleme kontrol edilemedi · Kayıtlı içerikle devam");
}

TEST_F(ContentUpdateTest, MisbehavingChannelsFailWithTheirTextAndInstallNothing) {
    ASSERT_EQ(check(envelope(content(2))), "İçerik güncellendi · r2");
    const QByteArray current = read("content/current.json");
    // The added member sits in the envelope, outside the signed payload. The signature still
    // matches, so the envelope's own set of members has to be checked too.
    QVariantMap extra = QJsonDocument::fromJson(envelope(content(3))).toVariant().toMap();
    extra["note"] = "x";
    const QByteArray body = envelope(content(3));
    // Two texts separate the stages: one for a reply that could not be fetched, the other for a
    // body that arrived but did not pass the checks.
    const QString unreachable = "Güncelleme alınamadı · Kayıtlı içerikle devam";
    const QString refused = "İçerik doğrulanamadı · Kayıtlı içerikle devam";
    // The redirect is not followed. The second reply goes over MAX_BYTES by the length of the
    // body; its padding is spaces, which JSON allows at the end, and it sends no Content-Length,
    // so the size shows only while reading.
    const QList<QPair<QByteArray, QString>> cases{
        {"HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", unreachable},
        {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + body +
             QByteArray(ContentUpdate::MAX_BYTES, ' '),
         unreachable},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
             "\r\n\r\n" + body,
         unreachable},
        {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 9\r\n\r\nnot json!", refused},
        {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
             QByteArray::number(compact(extra).size()) + "\r\n\r\n" + compact(extra),
         refused},
    };
    for (const auto &[raw, text] : cases) {
        // The raw reply can exceed MAX_BYTES, so the trace keeps just its first 40 bytes.
        SCOPED_TRACE(raw.left(40).toStdString());
        channel.answer_raw(raw);
        PointedContentUpdate update(channel.url("/content/channel.json"));
        QSignalSpy finished(&update, &ContentUpdate::finished);
        update.start();
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_EQ(ContentCatalog::last_result, text);
        EXPECT_EQ(ContentCatalog::revision(), 2);
        EXPECT_EQ(read("content/current.json"), current);
        EXPECT_FALSE(QFile::exists(cache("incoming.tmp")));
    }
}

// A preview verifies the document and keeps its bytes but changes neither the catalogue nor the
// cache; activate() is the separate step that installs it.
TEST_F(ContentUpdateTest, PreviewHoldsTheDocumentAndNeverWrites) {
    EXPECT_EQ(check(envelope(content(7)), true), "Yeni içerik hazır");
    EXPECT_FALSE(held.isEmpty());
    EXPECT_EQ(ContentCatalog::revision(), 0);
    EXPECT_FALSE(QFile::exists(cache("current.json")));
    // A different object activates the bytes, so nothing from the previewing update is needed
    // besides the held body.
    ContentUpdate caller;
    EXPECT_TRUE(caller.activate(held));
    EXPECT_EQ(ContentCatalog::revision(), 7);
    EXPECT_FALSE(caller.activate(held));  // not newer any more
}

// Both files are candidates and the revision decides, not the file name: r6 in previous.json wins
// over r3 in current.json.
TEST_F(ContentUpdateTest, CacheLoadingPrefersTheHigherValidRevision) {
    write("content/current.json", envelope(content(3)));
    write("content/previous.json", envelope(content(6)));
    ContentUpdate update;
    update.load_cached();
    EXPECT_EQ(ContentCatalog::revision(), 6);
    EXPECT_EQ(ContentCatalog::last_result, "Kayıtlı içerik kullanılıyor");

    // Now neither file is usable: r8 is signed but its range stops at 223, and an empty object is
    // no envelope. The second load must go back to revision 0 and not keep the r6 loaded before.
    QVariantMap other_build = content(8);
    other_build["max_client"] = 223;
    write("content/current.json", envelope(other_build));
    write("content/previous.json", "{}");
    update.load_cached();
    EXPECT_EQ(ContentCatalog::revision(), 0);
    EXPECT_EQ(ContentCatalog::last_result, "Uygulamadaki içerik kullanılıyor");
}

TEST_F(ContentUpdateTest, OneObjectChecksOnceAndASkipEndsItWithTheCache) {
    // A silent channel keeps the update busy, so the second start() and the pause are certain to
    // meet a check under way.
    channel.never_answer();
    PointedContentUpdate update(channel.url("/content/channel.json"));
    QSignalSpy finished(&update, &ContentUpdate::finished);
    update.start();
    ASSERT_TRUE(update.busy());
    update.start();  // under way: nothing
    // The skip takes effect within this call, since the spy is read straight after it. One signal
    // also shows that the second start() added none.
    update.on_paused();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(ContentCatalog::last_result, "Kontrol atlandı · Kayıtlı içerikle devam");
    update.start();  // ended: nothing
    EXPECT_FALSE(update.busy());
    EXPECT_EQ(finished.size(), 1);
}

// One payload member, the value put in its place and the verdict expected for the whole payload.
struct PayloadCase {
    const char *name;
    const char *key;
    QVariant value;
    bool valid;
};

TEST_F(ContentUpdateTest, PayloadRules) {
    // The first row counts characters and not bytes: 120 times ğ takes 240 bytes in UTF-8 and
    // still passes, while 121 plain letters do not. A ball palette holds two colours and an arena
    // palette four, each six hex digits in either case. A revision must be a number from 1 up, so
    // text and booleans are refused.
    const QList<PayloadCase> cases{
        {"announcement of 120", "announcement", QString(120, u'ğ'), true},
        {"announcement of 121", "announcement", QString(121, u'a'), false},
        {"tab in the announcement", "announcement", "a\tb", false},
        {"right-to-left override", "announcement", QStringLiteral("a\u202Eb"), false},
        {"empty ball palettes", "ball_palettes", QVariantMap(), true},
        {"ball palette", "ball_palettes", QVariantMap{{"neon", QVariantList{"00ff00", "ABCDEF"}}}, true},
        {"lava with three colours", "ball_palettes", QVariantMap{{"lava", QVariantList{"111111", "222222", "333333"}}},
         false},
        {"unknown ball", "ball_palettes", QVariantMap{{"plasma", QVariantList{"111111", "222222"}}}, false},
        {"colour with a number sign", "ball_palettes", QVariantMap{{"neon", QVariantList{"#00ff00", "000000"}}}, false},
        {"arena palette", "arena_palettes",
         QVariantMap{{"frost", QVariantList{"111111", "222222", "333333", "444444"}}}, true},
        {"revision 0", "revision", 0, false},
        {"revision as text", "revision", "3", false},
        {"revision as a boolean", "revision", true, false},
        {"max below min", "max_client", 0, false},
    };
    for (const PayloadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh valid payload, so a refusal comes from the one member
        // replaced below.
        QVariantMap payload = content(3);
        payload[c.key] = c.value;
        EXPECT_EQ(ContentUpdate::valid_payload(payload), c.valid);
    }
    // Accepted text has a length divisible by four, padding at the end alone and the standard
    // alphabet, which is why the URL-safe dash fails below.
    EXPECT_TRUE(ContentUpdate::base64_text("QUJD"));
    EXPECT_TRUE(ContentUpdate::base64_text("QUI="));
    EXPECT_FALSE(ContentUpdate::base64_text("QU=I"));
    EXPECT_FALSE(ContentUpdate::base64_text("QUJ"));
    EXPECT_FALSE(ContentUpdate::base64_text("QU-D"));
}

TEST_F(ContentUpdateTest, TheRealServerChannelVerifiesWithTheBuiltInKey) {
    // Declared before the server so that it is destroyed after it; the data folder then exists for
    // as long as the server does.
    QTemporaryDir folder;
    server::GameServer real;
    server::GameServer::Settings settings;
    settings.data_folder = folder.path();
    ASSERT_TRUE(real.start(settings));
    PointedContentUpdate update(QUrl(real.origin() + "/content/channel.json"));
    QSignalSpy finished(&update, &ContentUpdate::finished);
    update.start();
    ASSERT_TRUE(finished.wait(5000));
    // The catalogue starts at revision 0, so the server's r1 counts as newer and is installed.
    EXPECT_EQ(ContentCatalog::last_result, "İçerik güncellendi · r1");
    EXPECT_EQ(ContentCatalog::announcement(), "KOVRAT sunucusuna hoş geldin!");
}

}  // namespace
}  // namespace kovrat

namespace kovrat {
namespace {

// Needs neither a data folder nor a channel, so it runs without the fixture. Content and market
// documents must be checked with the same key, and a change to one of them alone fails here.
TEST(ContentUpdateKeyTest, MarketAndContentVerifyWithTheOneBuiltInKey) {
    const ContentUpdate update;
    EXPECT_EQ(update.public_key(), SignatureVerifier::built_in_key());
    EXPECT_EQ(RemoteMarket::PUBLIC_KEY, SignatureVerifier::built_in_key());
    EXPECT_TRUE(SignatureVerifier::acceptable_key(update.public_key()));
}

}  // namespace
}  // namespace kovrat
