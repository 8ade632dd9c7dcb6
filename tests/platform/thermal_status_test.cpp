/*
 * Checks when ThermalStatus offers a reader function and what that function returns, using a fake
 * plugin and a forced answer to whether this is a phone. Both are set through static calls and
 * must be in place before reader() is asked.
 */
#include "platform/fake_kovrat_google.h"
#include "platform/kovrat_google.h"
#include "platform/phone_os.h"
#include "platform/thermal_status.h"

#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

class ThermalStatusTest : public ::testing::Test {
protected:
    // The forced platform and the registered plugin outlive a test body, so they are reset here or
    // the next test would inherit them.
    void TearDown() override {
        PhoneOs::force(std::nullopt);
        KovratGoogle::register_singleton(nullptr);
    }
};

TEST_F(ThermalStatusTest, OnThePhoneThePluginsReadingIsRead) {
    FakeKovratGoogle plugin;
    KovratGoogle::register_singleton(&plugin);
    PhoneOs::force(true);
    const auto read = ThermalStatus::reader();
    ASSERT_TRUE(read);
    // The reader is fetched once and called twice; the second value shows that it asks the plugin
    // each time and keeps no copy.
    plugin.thermal = 2;
    EXPECT_EQ(read(), 2);
    plugin.thermal = 3;
    EXPECT_EQ(read(), 3);
}

TEST_F(ThermalStatusTest, NoReaderOffThePhoneOrWithoutTheMethod) {
    FakeKovratGoogle plugin;
    KovratGoogle::register_singleton(&plugin);
    PhoneOs::force(false);
    EXPECT_FALSE(ThermalStatus::reader());
    PhoneOs::force(true);
    // The phone is forced on and the plugin is still registered, so the missing method alone must
    // be what withholds the reader.
    plugin.offered.remove(QStringLiteral("diagnosticThermal"));
    EXPECT_FALSE(ThermalStatus::reader());
    KovratGoogle::register_singleton(nullptr);
    EXPECT_FALSE(ThermalStatus::reader());
}

TEST_F(ThermalStatusTest, AReaderWhosePluginIsGoneFails) {
    auto plugin = std::make_unique<FakeKovratGoogle>();
    KovratGoogle::register_singleton(plugin.get());
    PhoneOs::force(true);
    const auto read = ThermalStatus::reader();
    ASSERT_TRUE(read);
    // The plugin is destroyed after the reader was handed out and without being unregistered. The
    // reader must notice this and return -1, not a stale reading.
    plugin.reset();
    EXPECT_EQ(read(), -1);
}

}  // namespace
}  // namespace kovrat
