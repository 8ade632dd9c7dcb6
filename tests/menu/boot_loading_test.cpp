/*
 * Drives the boot screen from its first step to the point where it hands over to the main scene or
 * stops with buttons on show. The fixture starts a real server process for content, market and
 * connectivity, a scripted server for the release check, and a fake scene loader that records what
 * it is handed. A test sets the platform and the replies first, then `run` creates the screen,
 * applies `configure`, begins and waits. A finished boot deletes itself, so a null `boot` together
 * with a recorded hand-over means success. The platform flag, plugin, log sink and active catalog
 * are global and are reset around each test.
 */
#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "core/base/log.h"
#include "core/catalog/content_catalog.h"
#include "core/catalog/remote_market.h"
#include "core/records/profile_store.h"
#include "core/sim/game_config.h"
#include "menu/boot_loading.h"
#include "platform/fake_kovrat_google.h"
#include "platform/kovrat_google.h"
#include "platform/phone_os.h"
#include "services/content_update.h"
#include "services/internet_guard.h"
#include "services/market_update.h"
#include "support/scripted_http_server.h"
#include "support/server_process.h"
#include "support/temp_data_dir.h"
#include "core/base/build_identity.h"

#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace kovrat {
namespace {

using testing::ScriptedHttpServer;
using testing::ServerProcess;
using LoadStatus = BootSceneLoader::LoadStatus;

// The shell's part, scripted: a background load that reports the given statuses, a warm-up and a main scene.
class FakeSceneLoader : public BootSceneLoader {
public:
    // Counts the call before it answers, so a refused request is included in `requests`.
    bool request() override {
        ++requests;
        return !refuse;
    }
    // Each poll uses up one scripted status, and an empty queue means LOADED. With {IN_PROGRESS,
    // FAILED} the first poll is still loading, the second fails, and the poll after a retry
    // succeeds without any further script.
    LoadStatus poll(double &fraction) override {
        fraction = 0.5;
        if (statuses.empty()) return LoadStatus::LOADED;
        const LoadStatus next = statuses.front();
        statuses.pop_front();
        return next;
    }
    // The warm-up starts out owned by `parent`; `instantiate` later moves it under the main scene.
    QObject *create_warmup(const RemoteMarket &, QObject *parent) override {
        auto *warmup = new QObject(parent);
        warmup->setObjectName("StadiumWarmup");
        last_warmup = warmup;
        return warmup;
    }
    // Calls `done` before returning, so the boot must cope with a warm-up that ends inside the
    // call that started it.
    void prepare_warmup(QObject *, std::function<void(bool)> done) override {
        ++prepared;
        done(rendered);
    }
    // Stores the hand-over before the failure check, so `handed` is set even when null is
    // returned. The loader keeps ownership of the widget and the caller gets a plain pointer. The
    // warm-up is given to the new widget as a child, which lets it outlive the boot screen; a
    // later call destroys the earlier widget and its children.
    QWidget *instantiate(const HandOver &hand_over) override {
        handed = hand_over;
        if (instantiate_fails) return nullptr;
        main = std::make_unique<QWidget>();
        if (hand_over.warmup) hand_over.warmup->setParent(main.get());
        if (show_main) main->show();
        return main.get();
    }

    bool refuse = false;
    bool show_main = false;
    bool rendered = true;
    bool instantiate_fails = false;
    std::deque<LoadStatus> statuses;
    int requests = 0;
    int prepared = 0;
    // Turns null by itself when the warm-up is deleted, so a test can tell a surviving warm-up
    // from a destroyed one.
    QPointer<QObject> last_warmup;
    // Empty until the first hand-over. A test that boots more than once resets it in between, or
    // the old record would pass for a new one.
    std::optional<HandOver> handed;
    std::unique_ptr<QWidget> main;
};

class PointedReleaseCheck : public ReleaseCheck {
public:
    explicit PointedReleaseCheck(QUrl url) : address(std::move(url)) {}
    QUrl endpoint() const override { return address; }
    QUrl address;
};
class PointedContentUpdate : public ContentUpdate {
public:
    explicit PointedContentUpdate(QUrl url) : address(std::move(url)) {}
    QUrl endpoint() const override { return address; }
    QUrl address;
};
class PointedMarketUpdate : public MarketUpdate {
public:
    PointedMarketUpdate(RemoteMarket &market, QUrl url) : MarketUpdate(market), address(std::move(url)) {}
    QUrl endpoint() const override { return address; }
    QUrl address;
};

// The boot screen pointed at the test servers, with the browser and the display under test control.
class TestBoot : public BootLoading {
public:
    TestBoot(RemoteMarket &market, FakeSceneLoader *loader, QString origin, QUrl release)
        : BootLoading(market, loader), origin(std::move(origin)), release(std::move(release)) {}
    ReleaseCheck *create_release_check() override { return new PointedReleaseCheck(release); }
    // Builds the address from `origin` at the time of the call, as do the market and guard
    // overrides. Changing `origin` in `configure` therefore redirects all three, while the release
    // check keeps its own address.
    ContentUpdate *create_content_update() override { return new PointedContentUpdate(QUrl(origin + "/content/channel.json")); }
    MarketUpdate *create_market_update() override {
        return new PointedMarketUpdate(remote_market(), QUrl(origin + "/market"));
    }
    QString guard_origin() const override { return origin; }
    bool headless() const override { return headless_display; }
    // Records the address before it answers, so an attempt that the browser refuses is kept in
    // `opened` too.
    bool open_url(const QUrl &url) override {
        opened.append(url);
        return browser_works;
    }

    QString origin;
    QUrl release;
    bool headless_display = true;
    bool browser_works = true;
    QList<QUrl> opened;
};

// The two codes decide the outcome of the release check: 224 with minimum 224 counts as current,
// 225 with minimum 224 is an optional update, and 225 with minimum 225 is a required one. The
// version and the byte count reach the screen as text, with 48000000 bytes shown as 48.0 MB.
QByteArray release_body(qint64 code, qint64 minimum) {
    const QVariantMap packet{{"schema", 1},
                             {"version", "0.4.97"},
                             {"build", "0.4.97-cup"},
                             {"version_code", code},
                             {"minimum_version_code", minimum},
                             {"game_protocol", 31},
                             {"filename", "Kovrat-android-0.4.97-debug.apk"},
                             {"bytes", 48000000},
                             {"sha256", QString(64, u'a')},
                             {"available", true},
                             {"url", "/download/kovrat.apk"}};
    return QJsonDocument::fromVariant(packet).toJson(QJsonDocument::Compact);
}

class BootLoadingTest : public testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        // The active catalog is static and would otherwise carry the content of an earlier test
        // into this one.
        ContentCatalog::active.clear();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        ASSERT_TRUE(releases.listen());
        Log::set_sink([this](const QString &line) { lines.append(line); });
    }
    // The sink goes first, so that nothing logged during the clean-up reaches `lines`. The boot
    // screen is deleted while the plugin is still registered, and deleting a null pointer does
    // nothing when the boot has already ended.
    void TearDown() override {
        Log::set_sink({});
        delete boot.data();
        KovratGoogle::register_singleton(nullptr);
        PhoneOs::force(std::nullopt);
        ContentCatalog::active.clear();
        TempDataDir::TearDown();
    }

    // Forces the phone platform. A value also registers the plugin and sets its answer about the
    // network; without one no plugin is registered here.
    void phone(std::optional<bool> internet) {
        PhoneOs::force(true);
        if (internet) {
            plugin.internet = *internet;
            KovratGoogle::register_singleton(&plugin);
        }
    }

    // Creates and begins the boot screen, then runs the event loop until it has handed over or settled.
    void run() {
        // `configure` must run between construction and `begin`, so that its settings are in place
        // before the first step reads them. The QPointer does not own the screen: one that stays
        // blocked has to be deleted by the test or by TearDown.
        boot = new TestBoot(market, &loader, server.origin(), releases.url("/release.json"));
        configure(*boot);
        boot->begin();
        settle();
    }
    // Ends when the screen has deleted itself or is waiting for the player, at the latest after
    // five seconds. The result is dropped, so a timeout shows up in the assertions of the caller.
    void settle() {
        (void)QTest::qWaitFor([this] { return !boot || blocked(); }, 5000);
    }
    // Dereferences `boot`, so callers test it for null first. `isHidden` reports an explicit hide
    // and not whether the parent is on screen, which makes it usable although the boot screen is
    // never shown here.
    bool blocked() const {
        for (const char *name : {"RetryBootUpdate", "ContinueWithoutAppUpdate", "DownloadBootUpdate"}) {
            if (!boot->button(name)->isHidden()) return true;
        }
        return false;
    }
    // Returns a set, so that the order of the buttons plays no part in a comparison. It is empty
    // once the boot screen is gone.
    std::set<QString> shown() const {
        std::set<QString> names;
        for (const char *name : {"RetryBootUpdate", "ContinueWithoutAppUpdate", "DownloadBootUpdate", "ContinueOffline"}) {
            if (boot && !boot->button(name)->isHidden()) names.insert(name);
        }
        return names;
    }
    // A failed ASSERT in this helper leaves just the helper, so the tests check `boot` again
    // themselves. When the click keeps the buttons on show, as opening the download page does,
    // `settle` returns at once.
    void press(const char *name) {
        ASSERT_TRUE(boot);
        boot->button(name)->click();
        settle();
    }
    // Needs both signs: a screen that was merely deleted has no record, and a record alone does
    // not prove that the screen has ended.
    bool handed_over() const { return !boot && loader.handed.has_value(); }
    bool logged(const QString &start) const {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
    }

    std::function<void(TestBoot &)> configure = [](TestBoot &) {};
    ServerProcess server;
    ScriptedHttpServer releases;
    FakeKovratGoogle plugin;
    FakeSceneLoader loader;
    RemoteMarket market;
    // Becomes null when the screen deletes itself, which is how `settle` and `handed_over` notice
    // the end of the boot.
    QPointer<TestBoot> boot;
    QStringList lines;
};

TEST_F(BootLoadingTest, OnTheDesktopTheGateIsSkippedAndTheCachesAreInstalled) {
    PhoneOs::force(false);
    run();
    ASSERT_TRUE(handed_over());
    EXPECT_TRUE(loader.handed->online_allowed);
    EXPECT_TRUE(loader.handed->market_entry_checked);
    EXPECT_TRUE(releases.requests().isEmpty());
    EXPECT_EQ(ContentCatalog::last_result, "Uygulamadaki içerik kullanılıyor");
    EXPECT_EQ(ContentCatalog::revision(), 0);  // caches only, no download
    EXPECT_EQ(loader.prepared, 1);
    EXPECT_TRUE(logged("KOVRAT boot menu_ready_ms="));
    // One line per step of the boot, in order, each with its milliseconds from process start.
    QStringList stages;
    // Starts below zero so that a first stage at 0 ms passes. Equal times are accepted as well,
    // since two steps can fall within the same millisecond.
    qint64 last_ms = -1;
    static const QRegularExpression stage_line(QStringLiteral("^KOVRAT boot stage=(\\w+) ms=(\\d+)$"));
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = stage_line.match(line);
        if (match.hasMatch()) {
            stages.append(match.captured(1));
            EXPECT_GE(match.captured(2).toLongLong(), last_ms) << qPrintable(line);
            last_ms = match.captured(2).toLongLong();
        }
    }
    // The menu is built before the warm-up, which runs behind it.
    EXPECT_EQ(stages, QStringList({"boot_screen", "scene_request", "scene_loaded", "menu_built", "warmup_start",
                                   "warmup_done", "handed_over"}));
}

// A main scene that is painted leaves one more line: the moment the player sees the menu, before the warm-up.
TEST_F(BootLoadingTest, TheFirstPaintOfTheMenuIsMarkedOnceBeforeTheWarmUp) {
    PhoneOs::force(false);
    loader.show_main = true;
    run();
    ASSERT_TRUE(handed_over());
    loader.main->update();
    QTest::qWait(50);  // later paints add nothing
    QStringList stages;
    for (const QString &line : lines) {
        // Cuts out the stage name: "KOVRAT boot stage=menu_built ms=12" gives "menu_built ms"
        // between the two equals signs, and the part before the space is "menu_built".
        if (line.startsWith("KOVRAT boot stage=")) stages.append(line.section('=', 1, 1).section(' ', 0, 0));
    }
    EXPECT_EQ(stages.count("menu_painted"), 1);
    EXPECT_LT(stages.indexOf("menu_built"), stages.indexOf("menu_painted"));
    EXPECT_LT(stages.indexOf("menu_painted"), stages.indexOf("handed_over"));
}

// One release reply and the screen it must lead to: the exact status text and the exact set of
// visible buttons.
struct RoadCase {
    const char *name;
    int status;
    QByteArray body;
    QString text;
    std::set<QString> buttons;
};

TEST_F(BootLoadingTest, ThePhoneRoadEndsWhereTheReleaseSays) {
    phone(true);
    const QList<RoadCase> cases{
        {"release down", 503, "{}", "Sürüm uyumluluğu doğrulanamadı. Bağlantını kontrol edip yeniden dene.",
         {"RetryBootUpdate", "ContinueOffline"}},
        {"required", 200, release_body(225, 225),
         "Zorunlu güncelleme · 0.4.97\nOyuna girmek için yeni sürümü indirip kur. (48.0 MB)",
         {"RetryBootUpdate", "DownloadBootUpdate"}},
        {"available", 200, release_body(225, 224), "Yeni uygulama sürümü hazır.\nSürüm 0.4.97 · 48.0 MB",
         {"ContinueWithoutAppUpdate", "DownloadBootUpdate"}},
    };
    for (const RoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        releases.answer(c.status, c.body);
        loader.handed.reset();
        run();
        ASSERT_TRUE(boot);
        EXPECT_EQ(boot->status(), c.text);
        EXPECT_EQ(shown(), c.buttons);
        EXPECT_FALSE(loader.handed);
        // A blocked screen does not end by itself, and the next `run` overwrites the pointer, so
        // it is deleted here.
        delete boot.data();
    }
}

TEST_F(BootLoadingTest, CurrentGoesStraightToTheMenuWithTheNewContentAndMarket) {
    phone(true);
    releases.answer(200, release_body(224, 224));
    run();
    ASSERT_TRUE(handed_over());
    EXPECT_TRUE(loader.handed->online_allowed);
    EXPECT_EQ(ContentCatalog::revision(), 1);  // the preview was activated before loading
    EXPECT_EQ(market.revision(), 1);
    EXPECT_TRUE(QFile::exists(path("content/current.json")));
    EXPECT_EQ(releases.requests().size(), 1);
}

TEST_F(BootLoadingTest, AnOptionalUpdateIsOfferedAndDismissed) {
    phone(true);
    releases.answer(200, release_body(225, 224));
    run();
    ASSERT_TRUE(boot);
    press("DownloadBootUpdate");  // opens the release page; the offer stays
    ASSERT_TRUE(boot);
    // The page opened is the constant of the build; the expected list leaves no room for a second
    // address taken from the release packet.
    EXPECT_EQ(boot->opened, QList<QUrl>{QUrl(BuildIdentity::UPDATE_DOWNLOAD_URL)});
    EXPECT_FALSE(boot->button("ContinueWithoutAppUpdate")->isHidden());
    press("ContinueWithoutAppUpdate");
    ASSERT_TRUE(handed_over());
    EXPECT_TRUE(loader.handed->online_allowed);
}

TEST_F(BootLoadingTest, ARequiredUpdateBlocksAndTheRefusedBrowserIsSaid) {
    phone(true);
    releases.answer(200, release_body(225, 225));
    configure = [](TestBoot &b) { b.browser_works = false; };
    run();
    ASSERT_TRUE(boot);
    press("DownloadBootUpdate");
    EXPECT_EQ(boot->status(), "İndirme bağlantısı açılamadı. Yeniden dene.");
    // The release gate comes before the scene request, so a blocked player causes no loading at
    // all.
    EXPECT_EQ(loader.requests, 0);  // the game never loads
    press("RetryBootUpdate");       // a retry from a blocked gate checks again
    EXPECT_EQ(releases.requests().size(), 2);
    EXPECT_FALSE(loader.handed);
}

TEST_F(BootLoadingTest, OfflinePlayStaysReachable) {
    // No network at boot: the plugin says no and the health probe says not ready.
    phone(false);
    releases.answer(200, release_body(224, 224));
    {
        ScriptedHttpServer health;
        ASSERT_TRUE(health.listen());
        health.answer(200, R"({"ready":false})");
        // The lambda refers to the local `health` server and is valid just inside this block; the
        // empty `configure` set after the block replaces it before the next run.
        configure = [&health](TestBoot &b) { b.origin = QStringLiteral("http://127.0.0.1:%1").arg(health.port()); };
        plugin.internet = false;
        KovratGoogle::register_singleton(&plugin);
        run();
        ASSERT_TRUE(handed_over());
        EXPECT_FALSE(loader.handed->online_allowed);
        // Once the guard has decided that there is no network, the release check is skipped and
        // not tried in vain.
        EXPECT_TRUE(releases.requests().isEmpty());
    }

    // The release check fails: the player may go on offline.
    configure = [](TestBoot &) {};
    // The plugin is still registered by address, so changing its field is enough to bring the
    // network back.
    plugin.internet = true;
    releases.answer(503, "{}");
    loader.handed.reset();
    run();
    ASSERT_TRUE(boot);
    press("ContinueOffline");
    ASSERT_TRUE(handed_over());
    EXPECT_FALSE(loader.handed->online_allowed);

    // The release check is cancelled (the app lost focus): the same choice.
    releases.never_answer();
    loader.handed.reset();
    // Built by hand because `run` would wait for the boot to settle, while this case has to step
    // in with the request still open. The server never answers, so the check stays busy until the
    // loss of focus cancels it.
    boot = new TestBoot(market, &loader, server.origin(), releases.url("/release.json"));
    boot->begin();
    (void)QTest::qWaitFor([this] { return boot->release_check() && boot->release_check()->busy(); }, 5000);
    boot->on_focus_lost();
    settle();
    ASSERT_TRUE(boot);
    EXPECT_EQ(boot->status(), "Sürüm uyumluluğu doğrulanamadı. Bağlantını kontrol edip yeniden dene.");
    EXPECT_EQ(shown(), (std::set<QString>{"RetryBootUpdate", "ContinueOffline"}));
}

TEST_F(BootLoadingTest, ALoadFailureRetriesWithoutANewReleaseCheckAndAnUnrenderedWarmUpHoldsNothing) {
    phone(true);
    releases.answer(200, release_body(224, 224));
    // Covers the first attempt alone: two polls empty the queue, and the retry then loads at its
    // first poll.
    loader.statuses = {LoadStatus::IN_PROGRESS, LoadStatus::FAILED};
    configure = [](TestBoot &b) { b.headless_display = false; };
    loader.rendered = false;
    run();
    ASSERT_TRUE(boot);
    EXPECT_EQ(boot->status(), "Oyun paketleri yüklenemedi. Yeniden deneyin.");
    EXPECT_EQ(shown(), std::set<QString>{"RetryBootUpdate"});

    // Loads again; the warm-up then renders nothing on a real display, but the menu is already shown and the
    // first match draws its own stadium: the boot ends and says so.
    press("RetryBootUpdate");
    ASSERT_TRUE(handed_over());
    EXPECT_EQ(loader.requests, 2);
    // One warm-up for two load requests, because the failed load never got that far.
    EXPECT_EQ(loader.prepared, 1);
    EXPECT_EQ(releases.requests().size(), 1);  // the gate passed once
    // Reads through the QPointer, so this also relies on the warm-up having survived the end of
    // the boot screen.
    EXPECT_EQ(loader.last_warmup->parent(), loader.main.get());
    EXPECT_TRUE(lines.last().endsWith(" warm_rendered=false"));
}

TEST_F(BootLoadingTest, TheFastRoadOfASavedMatchSkipsDownloadsAndTheWarmUp) {
    ConfigDocument settings;
    // The saved match has to be on disk before the boot begins, and its address is the default
    // server of the build.
    settings.set_value("match_recovery", "target", QVariantMap{{"url", BuildIdentity::DEFAULT_SERVER_URL}});
    ASSERT_EQ(ProfileStore::save(settings, DataFolder::file("settings.cfg")), ConfigDocument::Error::OK);
    phone(true);
    releases.answer(200, release_body(224, 224));
    run();
    ASSERT_TRUE(handed_over());
    EXPECT_EQ(loader.prepared, 0);
    EXPECT_EQ(ContentCatalog::revision(), 0);  // caches only
    EXPECT_TRUE(lines.last().endsWith(" warm_rendered=false"));
    EXPECT_FALSE(lines.contains("KOVRAT content cache_revision=1"));

    // The settings file is still in place, so this second boot takes the fast road again, and the
    // required update stops it all the same.
    releases.answer(200, release_body(225, 225));  // the release gate still holds
    loader.handed.reset();
    run();
    ASSERT_TRUE(boot);
    EXPECT_TRUE(boot->status().startsWith("Zorunlu güncelleme"));
}

}  // namespace
}  // namespace kovrat

namespace kovrat {
namespace {

TEST_F(BootLoadingTest, ConnectivityLostAfterLoadingOpensTheGameForOfflinePlay) {
    phone(true);
    releases.answer(200, release_body(224, 224));
    // Forty unfinished polls keep the load open long enough for the change of connectivity to
    // arrive in the middle of it.
    loader.statuses.assign(40, LoadStatus::IN_PROGRESS);
    boot = new TestBoot(market, &loader, server.origin(), releases.url("/release.json"));
    boot->begin();
    // The scene request follows the gate, so reaching it shows that the boot had passed as online
    // before the state is turned.
    ASSERT_TRUE(QTest::qWaitFor([this] { return loader.requests == 1; }, 5000));
    boot->internet()->on_paused();          // no further checks of its own during the test
    boot->internet()->accept_state(false);  // the guard decides offline while the scene loads
    settle();
    ASSERT_TRUE(handed_over());
    EXPECT_FALSE(loader.handed->online_allowed);
}

}  // namespace
}  // namespace kovrat

namespace kovrat {
namespace {

// The shell's loader fills only the load and the instantiation; the warm-up is the match screen's own.
class DefaultWarmupLoader : public FakeSceneLoader {
public:
    // Names BootSceneLoader explicitly to pass over the overrides of FakeSceneLoader. As a result
    // `last_warmup` and `prepared` stay untouched in this loader, and the test reads the warm-up
    // from `handed`.
    QObject *create_warmup(const RemoteMarket &market, QObject *parent) override {
        return BootSceneLoader::create_warmup(market, parent);
    }
    void prepare_warmup(QObject *warmup, std::function<void(bool)> done) override {
        BootSceneLoader::prepare_warmup(warmup, std::move(done));
    }
};

TEST_F(BootLoadingTest, TheDefaultWarmUpIsTheStadiumWarmUpAndLivesOnUnderTheMainScene) {
    PhoneOs::force(false);
    DefaultWarmupLoader stadium_loader;
    boot = new TestBoot(market, &stadium_loader, server.origin(), releases.url("/release.json"));
    boot->begin();
    settle();
    ASSERT_FALSE(boot);
    ASSERT_TRUE(stadium_loader.handed);
    // A plain pointer that stays valid because the warm-up is now a child of `main`, which
    // `stadium_loader` owns until the test ends.
    QObject *warmup = stadium_loader.handed->warmup;
    ASSERT_NE(warmup, nullptr);
    EXPECT_EQ(warmup->objectName(), "StadiumWarmup");
    EXPECT_EQ(warmup->parent(), stadium_loader.main.get());
    EXPECT_TRUE(logged("KOVRAT warmup complete rendered=false"));  // headless: built, not rendered
}

}  // namespace
}  // namespace kovrat
