/*
 * Calls a plugin object by method name through KovratGoogle and checks what comes back when the
 * plugin, the method or the argument count is not there. Two kinds of plugin are used:
 * FakeKovratGoogle, which keeps its own set of offered methods, and PlainPlugin, which is known
 * only by its meta-object. The registered plugin is shared by the whole program, so the tests set
 * it themselves and leave none behind. PlainPlugin is a Q_OBJECT class in a .cpp file, which is
 * why the moc output is included at the end.
 */
#include "platform/fake_kovrat_google.h"
#include "platform/kovrat_google.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// A plugin without the method query: its meta-object says what it offers.
class PlainPlugin : public QObject {
    Q_OBJECT
public:
    // Q_INVOKABLE puts the method into the meta-object, where the bridge can find it by name.
    Q_INVOKABLE QVariant hasInternetConnection() { return true; }
    Q_INVOKABLE QVariant diagnosticThermal(const QVariant &) { return 2; }  // wrong arity for the bridge
};

TEST(KovratGoogleBridgeTest, OnTheDesktopNoPluginIsThereAndEveryCallFallsBack) {
    KovratGoogle::register_singleton(nullptr);
    EXPECT_EQ(KovratGoogle::singleton(), nullptr);
    EXPECT_FALSE(KovratGoogle::has_method(nullptr, "hasInternetConnection"));
    EXPECT_FALSE(KovratGoogle::call(nullptr, "hasInternetConnection"));
}

TEST(KovratGoogleBridgeTest, TheFakeAnswersByNameAndHidesWhatItDoesNotOffer) {
    FakeKovratGoogle plugin;
    KovratGoogle::register_singleton(&plugin);
    ASSERT_EQ(KovratGoogle::singleton(), &plugin);
    plugin.thermal = 3;
    plugin.room_link = "kovrat://room?room=ab";
    EXPECT_EQ(KovratGoogle::call(&plugin, "diagnosticThermal")->toInt(), 3);
    EXPECT_EQ(KovratGoogle::call(&plugin, "consumeRoomLink")->toString(), "kovrat://room?room=ab");
    EXPECT_EQ(KovratGoogle::call(&plugin, "consumeRoomLink")->toString(), "");  // given out once
    // A method without a result answers an empty value; a wrong argument count answers nothing.
    const auto shared = KovratGoogle::call(&plugin, "shareMatch", {"3-1"});
    // Two layers are checked: the optional says that the call was made, the QVariant inside it
    // that the method had no result.
    ASSERT_TRUE(shared);
    EXPECT_FALSE(shared->isValid());
    EXPECT_FALSE(KovratGoogle::call(&plugin, "shareMatch"));

    plugin.offered.remove("diagnosticThermal");
    EXPECT_FALSE(KovratGoogle::has_method(&plugin, "diagnosticThermal"));
    EXPECT_FALSE(KovratGoogle::call(&plugin, "diagnosticThermal"));
    EXPECT_FALSE(KovratGoogle::has_method(&plugin, "noSuchMethod"));
    // The count stays at 1 from the first call: asking for a method that is no longer offered does
    // not reach the plugin.
    EXPECT_EQ(plugin.calls.count("diagnosticThermal"), 1);

    QSignalSpy result(&plugin, &FakeKovratGoogle::google_result);
    // The result of a sign-in comes later, through google_result. The 7 passed as the last
    // argument returns as the signal's first, so an answer can be matched to its request.
    KovratGoogle::call(&plugin, "signIn", {"client", QString(43, u'n'), 7});
    plugin.answer_sign_in("", "CANCELED");
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result.at(0).at(0).toInt(), 7);
    EXPECT_EQ(result.at(0).at(2).toString(), "CANCELED");
    KovratGoogle::register_singleton(nullptr);
}

TEST(KovratGoogleBridgeTest, APluginWithoutTheMethodQueryIsAskedThroughItsMetaObject) {
    // Created on the heap so that it can be destroyed in the middle of the test while still
    // registered.
    auto *plugin = new PlainPlugin;
    KovratGoogle::register_singleton(plugin);
    EXPECT_TRUE(KovratGoogle::has_method(plugin, "hasInternetConnection"));
    EXPECT_FALSE(KovratGoogle::has_method(plugin, "isReviewAvailable"));
    EXPECT_TRUE(KovratGoogle::call(plugin, "hasInternetConnection")->toBool());
    EXPECT_FALSE(KovratGoogle::call(plugin, "diagnosticThermal"));
    delete plugin;
    EXPECT_EQ(KovratGoogle::singleton(), nullptr);  // a destroyed plugin is gone
}

}  // namespace
}  // namespace kovrat

#include "kovrat_google_bridge_test.moc"
