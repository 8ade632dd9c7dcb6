// The thumbnail batch and its cache with a stage that records what it was asked to pose: one product a frame
// in list order, cached under a key that follows the market record, the oldest of 128 pictures dropped first,
// and a category switch that abandons the rest of a batch.
#include "market/market_screen.h"
#include "market/thumbnail_cache.h"
#include "market/thumbnail_stage.h"
#include "market_test_market.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using testing::TestMarket;

struct PoseLog {
    QStringList posed;
    int rests = 0;
    std::function<void()> after_pose;  // runs once a product is posed, within the batch's own frame
};

class RecordingStage : public ThumbnailStage {
public:
    explicit RecordingStage(PoseLog &log) : log(log) {}
    void pose(const QString &kind, const QString &id) override {
        log.posed.append(kind + u':' + id);
        image = QImage(8, 8, QImage::Format_ARGB32);
        image.fill(QColor::fromRgb(qHash(id) & 0xffffff));
        if (log.after_pose) log.after_pose();
    }
    bool drawn() const override { return true; }
    QImage picture() const override { return image; }
    void rest() override { ++log.rests; }

private:
    PoseLog &log;
    QImage image;
};

bool until(const std::function<bool()> &done, int limit_ms = 5000) {
    return kovrat::testing::wait_until(done, limit_ms);
}

TEST(ThumbnailCacheTest, TheOldestInsertionGoesFirstAndReadingDoesNotRejuvenate) {
    ThumbnailCache cache;
    QImage picture(2, 2, QImage::Format_ARGB32);
    for (int i = 0; i < ThumbnailCache::CAPACITY; ++i) cache.store(QString::number(i), picture);
    EXPECT_FALSE(cache.picture("0").isNull());
    cache.store("128", picture);
    EXPECT_EQ(cache.size(), ThumbnailCache::CAPACITY);
    EXPECT_FALSE(cache.contains("0")) << "read just before, evicted all the same";
    EXPECT_TRUE(cache.contains("1"));
    cache.store("1", picture);
    EXPECT_EQ(cache.keys().first(), "1") << "storing a held key again keeps its place";
}

class MarketThumbnailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shop.add_product("disk:flag_tr", "Bayrak", "plain");
        shop.install();
        screen = std::make_unique<MarketScreen>(shop.market);
        screen->headless = false;
        screen->stage_factory = [this](QWidget *) { return std::make_unique<RecordingStage>(log); };
        screen->resize(1280, 720);
        screen->show();
        screen->configure("plain", "classic", {}, {}, true);
        QSignalSpy prepared(screen.get(), &MarketScreen::catalog_prepared);
        ASSERT_TRUE(until([&] { return prepared.count() == 1; }));
    }
    TestMarket shop;
    PoseLog log;
    std::unique_ptr<MarketScreen> screen;
};

TEST_F(MarketThumbnailsTest, ABatchPosesEachProductOnceInListOrderAndSkipsFlagDiscs) {
    ASSERT_TRUE(until([&] { return !screen->rendering_thumbnails() && log.posed.size() >= 20; }));
    QStringList expected;
    for (const QString &id : screen->ids()) {
        if (!id.startsWith("flag_")) expected.append("disk:" + id);
    }
    EXPECT_EQ(log.posed, expected);
    EXPECT_GE(log.rests, 1) << "the stage goes idle after the batch";
    EXPECT_TRUE(screen->thumbnails.contains(screen->thumbnail_key("aurora")));
    EXPECT_FALSE(screen->thumbnails.contains(screen->thumbnail_key("flag_tr")));
    // A second render of the category renders nothing already cached.
    log.posed.clear();
    screen->show_category("disk");
    until([&] { return false; }, 100);
    EXPECT_TRUE(log.posed.isEmpty());
    // Arena has no 3D pictures.
    screen->show_category("arena");
    until([&] { return false; }, 100);
    EXPECT_TRUE(log.posed.isEmpty());
}

TEST_F(MarketThumbnailsTest, ASwitchMidBatchStopsItAndRendersTheNewCategory) {
    // The switch comes right after the second disc, on the next turn of the event loop: waiting for the
    // second disc from outside lets a loaded machine's event loop run the whole batch before the switch.
    bool switched = false;
    log.after_pose = [&] {
        if (log.posed.size() != 2) return;
        QTimer::singleShot(0, screen.get(), [&] {
            screen->show_category("ball");
            switched = true;
        });
    };
    ASSERT_TRUE(until([&] { return switched; }));
    ASSERT_TRUE(until([&] { return !screen->rendering_thumbnails() && log.posed.last() == "ball:graphite"; }));
    const qsizetype discs = std::count_if(log.posed.cbegin(), log.posed.cend(), [](const QString &k) { return k.startsWith("disk:"); });
    EXPECT_LT(discs, 19) << "the disc batch was abandoned";
    EXPECT_EQ(log.posed.filter("ball:").size(), 14);
}

TEST_F(MarketThumbnailsTest, AChangedMarketRecordGivesANewKey) {
    const QString before = screen->thumbnail_key("aurora");
    for (MarketProduct &product : shop.market.products) {
        if (product.id == u"disk:aurora") product.colors = QStringList{"ff0000"};
    }
    EXPECT_NE(screen->thumbnail_key("aurora"), before);
    EXPECT_TRUE(before.startsWith("disk:aurora:"));
}

}  // namespace
}  // namespace kovrat
