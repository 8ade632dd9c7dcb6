// The toasts of new notifications as the controller shows them: at most three from one social view, one at a
// time for 4 s, never restarted by the timer of a toast that was cleared away, and not during a match when the
// player switched that off.
#include "core/records/notification_inbox.h"
#include "shell/controller_fixture.h"
#include "shell/quick_match_road.h"
#include "support/wait_until.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace kovrat::testing {
namespace {

const QString ME = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString OTHER = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

QVariantMap notification(int n, const QString &name) {
    return {{"id", QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'))},
            {"sender", OTHER},
            {"kind", "request"},
            {"read", false},
            {"active", true},
            {"name", name},
            {"created", 1},
            {"expires", 2}};
}

class NotificationToastTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        start();
        controller->set_server_url(QStringLiteral("https://oyun.example"));
        // The road is made without signing in: the test hands it the social views the server would send.
        const QString kept = controller->server_origin();
        controller->set_server_url({});
        controller->online_road();
        controller->set_server_url(kept);
    }
    // A social view holding notifications 1..count (all unread, all new to the device).
    void receive(int first, int count) {
        QVariantList rows;
        for (int n = first; n < first + count; ++n) rows.append(notification(n, QStringLiteral("Ayşe %1").arg(n)));
        controller->existing_road()->lobby.social_view = {{"code", ME}, {"notifications", rows}, {"party_invites", QVariantList()}};
        controller->sync_notifications();
    }
    QString toast_text() const {
        auto *label = controller->shown_toast() ? controller->shown_toast()->findChild<QLabel *>("NotificationToastText") : nullptr;
        return label ? label->text() : QString();
    }
};

TEST_F(NotificationToastTest, OneViewQueuesAtMostThreeToastsShownOneAfterAnother) {
    receive(1, 5);
    ASSERT_TRUE(controller->shown_toast());
    EXPECT_EQ(toast_text(), u"Arkadaşlık isteği · Ayşe 1");
    EXPECT_EQ(controller->waiting_toasts().size(), 2) << "three of the five new ones";
    EXPECT_EQ(controller->notifications().unread(), 5) << "the inbox keeps them all";
    const QPointer<QWidget> first = controller->shown_toast();
    ASSERT_TRUE(wait_until([&] { return controller->shown_toast() && controller->shown_toast() != first; }, 6000));
    EXPECT_EQ(toast_text(), u"Arkadaşlık isteği · Ayşe 2");
    EXPECT_EQ(controller->waiting_toasts().size(), 1);
    // The same view again brings nothing new.
    receive(1, 5);
    EXPECT_EQ(controller->waiting_toasts().size(), 1);
}

TEST_F(NotificationToastTest, AClearedToastsTimerDoesNotEndTheNextOne) {
    receive(1, 1);
    ASSERT_TRUE(controller->shown_toast());
    controller->clear_notifications();
    settle();
    EXPECT_FALSE(controller->shown_toast());
    // Two seconds on, a new notification shows; the cleared toast's 4 s run out two seconds later.
    wait_until([] { return false; }, 2000);
    receive(10, 1);
    ASSERT_TRUE(controller->shown_toast());
    const QPointer<QWidget> second = controller->shown_toast();
    wait_until([] { return false; }, 2500);
    EXPECT_EQ(controller->shown_toast(), second) << "the first toast's timer left the second alone";
    EXPECT_EQ(toast_text(), u"Arkadaşlık isteği · Ayşe 10");
}

TEST_F(NotificationToastTest, AMatchDropsTheToastsThePlayerSwitchedOffForMatches) {
    QVariantMap values = controller->settings_values();
    values.insert(QStringLiteral("notify_in_match"), false);
    ASSERT_TRUE(controller->apply_settings(values));
    controller->refresh_notification_visibility();
    receive(1, 3);
    ASSERT_TRUE(controller->shown_toast());
    ASSERT_EQ(controller->waiting_toasts().size(), 2);
    controller->start_training();
    settle();
    ASSERT_TRUE(controller->is_playing());
    EXPECT_FALSE(controller->shown_toast());
    EXPECT_TRUE(controller->waiting_toasts().isEmpty());
    receive(20, 1);
    EXPECT_FALSE(controller->shown_toast()) << "no toast during the match";
}

}  // namespace
}  // namespace kovrat::testing
