/*
 * Tests when ReviewPrompt asks for a review, through a fake plugin that records its calls. Each
 * sample() gets a steady time in milliseconds, which adds up foreground use, and a wall time in
 * seconds, which spaces the requests. A request needs enough use, a calm moment and a plugin that
 * offers the method.
 */
#include "core/base/config_document.h"
#include "core/base/monotonic_clock.h"
#include "platform/fake_kovrat_google.h"
#include "platform/kovrat_google.h"
#include "services/review_prompt.h"
#include "support/temp_data_dir.h"

namespace kovrat {
namespace {

constexpr qint64 DAY = 86400;
constexpr qint64 NOW = 1800000000;

class ReviewPromptTest : public testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        plugin.review_available = true;
        KovratGoogle::register_singleton(&plugin);
    }
    void TearDown() override {
        // The registry holds a bare pointer to the plugin member, so it is cleared before the
        // fixture goes away.
        KovratGoogle::register_singleton(nullptr);
        TempDataDir::TearDown();
    }
    int requests() const { return int(plugin.calls.count("requestReview")); }

    FakeKovratGoogle plugin;
};

TEST_F(ReviewPromptTest, AsksOnlyAtACalmMomentAfterTenMinutesThenWaitsNinetyDays) {
    ReviewPrompt prompt(nullptr, path("review.cfg"));
    bool calm = false;
    prompt.safe = [&] { return calm; };
    // Starting from the prompt's own last sample makes the first gap exactly 20000 ms, of which
    // 5000 count. The loop adds 120 × 5000, for 605000 in all.
    qint64 at = prompt.sampled;
    // A late tick counts at most 5 s; ten minutes of foreground come in 120 ticks.
    prompt.sample(at += 20000, NOW);
    EXPECT_EQ(prompt.policy.active_ms, 5000);
    for (int i = 0; i < 120; ++i) prompt.sample(at += 5000, NOW);
    EXPECT_EQ(requests(), 0) << "in a match: not calm";
    calm = true;
    prompt.sample(at += 2000, NOW);
    EXPECT_EQ(requests(), 1);
    prompt.sample(at += 2000, NOW + 89 * DAY);
    EXPECT_EQ(requests(), 1);
    prompt.sample(at += 2000, NOW + 90 * DAY);
    EXPECT_EQ(requests(), 2);
}

TEST_F(ReviewPromptTest, TheStateFileIsClampedWhenRead) {
    ConfigDocument config;
    config.set_value("review", "active_ms", 99999999999LL);
    // Neither value could come from normal use: one is far too large, the other negative.
    config.set_value("review", "last_attempt", -5);
    ASSERT_EQ(config.save(path("review.cfg")), ConfigDocument::Error::OK);
    ReviewPrompt prompt(nullptr, path("review.cfg"));
    EXPECT_EQ(prompt.policy.active_ms, ReviewPolicy::MAX_ACTIVE_MS);
    EXPECT_EQ(prompt.policy.last_attempt, 0);
    // Time in the background is never counted.
    prompt.on_focus(false);
    const qint64 before = prompt.policy.active_ms;
    ConfigDocument saved;
    ASSERT_EQ(saved.load(path("review.cfg")), ConfigDocument::Error::OK) << "saved on focus loss";
    prompt.sample(prompt.sampled + 2000, NOW);
    EXPECT_EQ(prompt.policy.active_ms, before);
    // The plugin stays registered and only stops offering this method.
    plugin.offered.remove("isReviewAvailable");
    prompt.on_focus(true);
    prompt.safe = [] { return true; };
    prompt.sample(prompt.sampled + 2000, NOW);
    EXPECT_EQ(requests(), 0) << "a plugin without the method is never asked";
}

}  // namespace
}  // namespace kovrat
