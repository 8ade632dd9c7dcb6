// The shop's shelves against the real kovrat-server on loopback: a rename card bought on its shelf and spent in
// the name dialog; a boost card bought and switched on, then a server match played by headless clients that
// finishes the daily win mission and pays the boosted coins; and a skin bought on the market worn in a room,
// judged by the room hub over the socket.
#include "core/catalog/remote_market.h"
#include "core/base/config_document.h"
#include "core/records/profile_store.h"
#include "engine/loop/frame_loop.h"
#include "market/inventory_card.h"
#include "market/mission_progress_view.h"
#include "market/visual_review_dialog.h"
#include "pages/profile_name_dialog.h"
#include "pages/room_create_page.h"
#include "services/coin_wallet.h"
#include "services/server_profile.h"
#include "market/market_screen.h"
#include "shell/main_controller.h"
#include "shell/match_hud.h"
#include "shell/quick_match_road.h"
#include "shell/screen_print.h"
#include "support/headless_server_client.h"
#include "support/room_match_start.h"
#include "support/scripted_attacker.h"
#include "support/server_process.h"
#include "support/server_sql.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::HeadlessServerClient;
using kovrat::testing::ServerProcess;

// Each test gets its own server process and drives the real MainController against it. Checks look
// at three places: the widgets on the page, the settings file on disk, and the server's database,
// which `sql` opens directly. Comparing them shows whether a change the client displays also
// reached the server.
class ShopShelvesRoadTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
    }
    void TearDown() override {
        // The controller goes before the base tear-down runs, while the market and the loop it was
        // started with are still alive. The `controller` checks in `until` allow for it being
        // null.
        controller.reset();
        // The name has to match the connection name used in `sql`. Qt keeps named connections for
        // the whole process, so one left registered would carry over into the next test, which has
        // a different database file.
        QSqlDatabase::removeDatabase(QStringLiteral("shelves-test"));
        TempDataDir::TearDown();
    }
    // A controller on the device key in `key_file`, signed in through the market page.
    void start_controller(const QString &key_file) {
        controller = kovrat::testing::start_controller(market, loop, key_file);
        controller->resize(1280, 720);
        controller->show();
        controller->set_server_url(server.origin());
        // Going to the market page is what signs the device in. The wait then asks for a filled,
        // idle wallet and not just the screen, because the tests read the wallet and the account
        // straight after this.
        controller->online_from_menu(QStringLiteral("market"));
        ASSERT_TRUE(until([&] {
            return controller->screen() == Screen::MARKET && controller->shown_market() && controller->existing_wallet() &&
                   !controller->existing_wallet()->state.isEmpty() && !controller->existing_wallet()->busy;
        })) << screen_name(controller->screen()).toStdString();
        // `column` and `guide_grants` bind this id in their queries; with an empty one they would
        // look up no real account.
        ASSERT_FALSE(controller->current_account().isEmpty());
    }
    // Runs the controller's frames and the headless clients until `done`, or fails after `limit_ms`.
    bool until(const std::function<bool()> &done, qint64 limit_ms = 10000, const std::function<void()> &each_frame = {}) {
        // The first callable advances the controller by one frame and then runs `each_frame`; the
        // second updates the headless clients and only then tests `done`, so the condition sees
        // what they have just received. The null check matters: the boost test plays its match
        // after dropping the controller.
        return kovrat::testing::frames_until([&] {
            if (controller) loop.run_frame();
            if (each_frame) each_frame();
        }, [&] {
            for (HeadlessServerClient *client : clients) client->update();
            return done();
        }, limit_ms);
    }
    // Works on the server's own database file while the server runs, so a test can hand out coins
    // or hearts and read back what was really stored. `first` takes the selected value, as the
    // COUNT and single-column queries here use it; false means the statement failed.
    bool sql(const QString &statement, const QVariantList &values = {}, QVariant *first = nullptr) {
        return kovrat::testing::server_sql(server.database_file(), QStringLiteral("shelves-test"), statement, values, first);
    }
    // Reads the file again on every call, so a check sees what has been written to disk and not
    // what the controller holds in memory.
    ConfigDocument stored() const {
        ConfigDocument cfg;
        ProfileStore::load_cfg(cfg, path("settings.cfg"));
        return cfg;
    }
    QVariant onboarding(const char *key) const { return stored().value("onboarding", QString::fromLatin1(key)); }
    qint64 guide_grants() {
        QVariant count;
        EXPECT_TRUE(sql("SELECT COUNT(*) FROM shop_guide_rewards WHERE account = ?", {controller->current_account()}, &count));
        return count.toLongLong();
    }
    // The column name is spliced into the text because SQL placeholders can stand for values only,
    // not identifiers; callers pass literals. The account comes from the live controller, so this
    // cannot be called after `controller.reset()`.
    qint64 column(const char *name) {
        QVariant value;
        EXPECT_TRUE(sql(QStringLiteral("SELECT %1 FROM accounts WHERE id = ?").arg(QLatin1String(name)),
                        {controller->current_account()}, &value));
        return value.toLongLong();
    }
    QWidget *page() { return controller->pages().page(); }
    template <typename T>
    T *node(const QString &name) {
        // Widgets released with `deleteLater` stay findable until their deferred delete is
        // handled. Flushing those events first keeps `findChild` from returning a same-named
        // widget of a page that has already been replaced. Any pointer from an earlier `node` call
        // may be dead after this line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page() ? page()->findChild<T *>(name) : nullptr;
    }
    // Opens a shop tab and waits for its reply to draw `name`.
    template <typename T>
    T *open_tab(const QString &tab, const QString &name) {
        // The tab is drawn only once its reply is in, so the widget is looked up again on every
        // frame. A timeout is reported with EXPECT, since gtest's ASSERT needs a void function,
        // and null is returned; callers therefore assert the result before using it.
        controller->shop_activity_page(tab);
        T *found = nullptr;
        EXPECT_TRUE(until([&] { return (found = node<T>(name)) != nullptr; }))
            << tab.toStdString() << ": " << controller->pages().status()->text().toStdString();
        return found;
    }
    // Confirms the purchase review the last button opened and waits for the operation's reply.
    void confirm_review(const QString &currency) {
        // The review must already be open, so the buy button is clicked first. An ASSERT here
        // leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        auto *review = node<VisualReviewDialog>("PurchaseConfirmation");
        ASSERT_TRUE(review);
        EXPECT_EQ(review->payment_currency, currency);
        review->confirm_button()->click();
        // Both conditions are needed: the attempt has ended and the status line is empty. A
        // message left in the status line keeps the wait going until it times out, and is then
        // printed as the reason.
        ASSERT_TRUE(until([&] { return controller->shop_attempt().isEmpty() && controller->pages().status()->text().isEmpty(); }))
            << controller->pages().status()->text().toStdString();
    }

    ServerProcess server;
    QTemporaryDir folder;
    RemoteMarket market;
    FrameLoop loop;
    // Declared after `market` and `loop`, so it is destroyed before them even without the reset in
    // TearDown.
    std::unique_ptr<MainController> controller;
    // Borrowed pointers to clients that live on a test's stack. The list must be emptied before
    // any `until` that could run after those clients are gone.
    QList<HeadlessServerClient *> clients;
};

TEST_F(ShopShelvesRoadTest, ARenameCardBoughtOnItsShelfIsSpentInTheNameDialog) {
    ASSERT_NO_FATAL_FAILURE(start_controller(folder.filePath("device.key")));
    // The terms are accepted for this device's account with the controller's own connect token,
    // ahead of the rename request.
    ASSERT_TRUE(kovrat::testing::accept_terms(server.origin(), controller->existing_road()->connect_token()));
    controller->server_profile()->rename(server.origin(), controller->account_identity(), QStringLiteral("Kaleci_1"));
    ASSERT_TRUE(until([&] { return !controller->server_profile()->busy; }));
    ASSERT_EQ(controller->current_profile().value("username"), "Kaleci_1") << "the first name is free";
    // Set directly in the database so the sums below are exact: 100 hearts less the card's 40
    // leaves 60, while a double charge would leave 20.
    ASSERT_TRUE(sql("UPDATE accounts SET hearts = 100 WHERE id = ?", {controller->current_account()}));

    // Without a card the inventory leads to the shelf on sale.
    auto *shop = open_tab<QPushButton>("profile_inventory", "RenameCardShop");
    ASSERT_TRUE(shop);
    shop->click();
    auto *buy = open_tab<QPushButton>("profile_cards", "BuyRenameCard");
    ASSERT_TRUE(buy);
    EXPECT_EQ(controller->shop_activity_tab(), "profile_cards");
    EXPECT_EQ(buy->text(), u"40 DİSK KALBİ");
    buy->click();
    ASSERT_NO_FATAL_FAILURE(confirm_review("hearts"));
    EXPECT_EQ(column("hearts"), 60) << "charged the server's price once";
    EXPECT_EQ(column("rename_cards"), 1);
    EXPECT_EQ(controller->current_profile().value("rename_cards"), 1) << "the reply's count reached the profile";

    auto *use = open_tab<QPushButton>("profile_inventory", "UseRenameCard");
    ASSERT_TRUE(use);
    use->click();
    EXPECT_EQ(controller->screen(), Screen::PROFILE);
    auto *dialog = node<ProfileNameDialog>("ProfileNameDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->stock, 1);
    dialog->field->setText("Forvet_9");
    // The sign is the typographic minus, U+2212, not a hyphen, so the comparison fails if either
    // side is retyped with the keyboard's character.
    EXPECT_EQ(dialog->cost->text(), u"−1");
    dialog->confirm_button()->click();
    // Waits for the name as well as for the request to end, because a refused rename would also
    // leave the profile idle.
    ASSERT_TRUE(until([&] { return !controller->server_profile()->busy &&
                                   controller->current_profile().value("username") == "Forvet_9"; }))
        << dialog->error->text().toStdString();
    EXPECT_EQ(column("rename_cards"), 0);
    EXPECT_EQ(controller->current_profile().value("rename_cards"), 0);

    // Now without a card, the dialog's shop link leads to the rename card on sale.
    controller->open_profile_name_dialog();
    // Looked up afresh, since the dialog used above may have been deleted in the meantime.
    dialog = node<ProfileNameDialog>("ProfileNameDialog");
    ASSERT_TRUE(dialog && dialog->isVisible());
    dialog->field->setText("Forvet_10");
    // `isVisibleTo` asks whether the button itself is hidden within the dialog, whatever the state
    // of the windows above it.
    ASSERT_TRUE(dialog->shop_button->isVisibleTo(dialog));
    dialog->shop_button->click();
    EXPECT_EQ(controller->screen(), Screen::MARKET_ACTIVITY);
    EXPECT_EQ(controller->shop_activity_tab(), "profile_cards");
    EXPECT_TRUE(until([&] { return node<QPushButton>("BuyRenameCard") != nullptr; }));
}

TEST_F(ShopShelvesRoadTest, TheTutorialsChestIsClaimedOnceForTheAccountThatFinishedIt) {
    ASSERT_NO_FATAL_FAILURE(start_controller(folder.filePath("device.key")));
    const QString account = controller->current_account();
    controller->start_practice(true);
    ASSERT_TRUE(controller->in_guided_training() && controller->match_hud());
    // Raising the HUD's signal by hand stands in for playing the tutorial through; everything
    // after it is the controller's normal path.
    emit controller->match_hud()->tutorial_finished();
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_EQ(controller->pages().status()->text(), u"Rehber tamamlandı. Sandığın Envanter’de.");
    EXPECT_EQ(onboarding("chest_account"), QVariant(account)) << "queued for the signed-in account";
    // Claimed at once, without a page.
    ASSERT_TRUE(until([&] { return onboarding("chest_pending") == QVariant(false); }));
    EXPECT_FALSE(controller->guide_claim_in_flight());
    EXPECT_EQ(onboarding("chest_claimed_account"), QVariant(account));
    // Counted in the server's table, so it proves the grant itself and not just the flags in the
    // client's settings.
    EXPECT_EQ(guide_grants(), 1);
    auto *chest = open_tab<InventoryCard>("inventory", "ChestCard_chest");
    ASSERT_TRUE(chest);
    EXPECT_EQ(chest->subtitle_label->text(), u"1 sandık");

    // The same account finishing the tutorial again earns nothing more.
    controller->start_practice(true);
    // No wait follows: the flag must still be false and no claim under way as soon as the signal
    // returns, so the repeat is turned down locally without asking the server.
    emit controller->match_hud()->tutorial_finished();
    EXPECT_EQ(onboarding("chest_pending"), QVariant(false));
    EXPECT_FALSE(controller->guide_claim_in_flight());
    EXPECT_NE(controller->pages().status()->text(), u"Rehber tamamlandı. Sandığın Envanter’de.");
}

TEST_F(ShopShelvesRoadTest, AChestEarnedBeforeSigningInIsClaimedByTheFirstAccount) {
    // The tutorial finished offline: the chest waits for whichever account comes first.
    ConfigDocument cfg;
    cfg.set_value("onboarding", "chest_pending", true);
    cfg.set_value("onboarding", "chest_account", QString());
    // Saved before any controller exists, so the waiting chest is already on disk when the
    // controller starts.
    ASSERT_EQ(ProfileStore::save(cfg, path("settings.cfg")), ConfigDocument::Error::OK);
    // Signing in refreshes the wallet, which claims it.
    ASSERT_NO_FATAL_FAILURE(start_controller(folder.filePath("device.key")));
    ASSERT_TRUE(until([&] { return onboarding("chest_pending") == QVariant(false); }));
    EXPECT_EQ(onboarding("chest_claimed_account"), QVariant(controller->current_account()));
    EXPECT_EQ(guide_grants(), 1);

    // A chest that comes to wait again (the file put back by hand) is claimed by opening the inventory, and the
    // server grants the account no second one.
    ASSERT_TRUE(controller->settings_store().update([](ConfigDocument &doc) { doc.set_value("onboarding", "chest_pending", true); }));
    auto *chest = open_tab<InventoryCard>("inventory", "ChestCard_chest");
    ASSERT_TRUE(chest);
    // Still one chest, not two. The pending flag is read next without a wait, so the claim must
    // have been settled by the time the card is drawn.
    EXPECT_EQ(chest->subtitle_label->text(), u"1 sandık");
    EXPECT_EQ(onboarding("chest_pending"), QVariant(false));
    EXPECT_EQ(guide_grants(), 1);
}

TEST_F(ShopShelvesRoadTest, AServerMatchFinishesTheWinMissionAndPaysTheActiveBoost) {
    HeadlessServerClient red;
    HeadlessServerClient blue;
    // The controller signs in with red's key file, so both are the same account. That is what lets
    // a boost bought in the shop apply to the match red plays later.
    ASSERT_NO_FATAL_FAILURE(start_controller(red.key_file()));
    ASSERT_TRUE(sql("UPDATE accounts SET coins = 500 WHERE id = ?", {controller->current_account()}));
    // The disk boost from its shelf (the rename card comes first), then switched on from the inventory.
    auto *slot = open_tab<QPushButton>("boosts", "ItemSlot1");
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->toolTip(), u"Disk Desteği");
    slot->click();
    auto *buy = node<QPushButton>("BuyBoost");
    // `click()` does nothing on a disabled button, so an unaffordable item would otherwise show up
    // only as a missing review dialog.
    ASSERT_TRUE(buy && buy->isEnabled());
    buy->click();
    ASSERT_NO_FATAL_FAILURE(confirm_review("coins"));
    // 500 coins less the boost's price of 150.
    EXPECT_EQ(column("coins"), 350);
    auto *activate = open_tab<QPushButton>("bonus_inventory", "ActivateBonusCard");
    ASSERT_TRUE(activate);
    activate->click();
    auto *confirm = node<QMessageBox>("ShopConfirmation");
    ASSERT_TRUE(confirm);
    confirm->accept();
    ASSERT_TRUE(until([&] { return node<QPushButton>("StopBonusCard") != nullptr; }))
        << controller->pages().status()->text().toStdString();
    // Kept as a copy because the controller, which `column` and `guide_grants` ask for the
    // account, is dropped on the next line.
    const QString account = controller->current_account();
    controller.reset();

    // Red wins a one-goal room match against blue, who keeps to the side wall.
    clients = {&red, &blue};
    ASSERT_TRUE(red.connect_to(server));
    ASSERT_TRUE(blue.connect_to(server));
    ASSERT_TRUE(until([&] { return red.transport.is_authenticated && blue.transport.is_authenticated; }));
    const QVariantMap settings{{"name", "Görev maçı"}, {"size", 1}, {"seconds", 180}, {"goals", 1}};
    ASSERT_NO_FATAL_FAILURE(
        kovrat::testing::start_room_match(red, blue, settings, [&](auto done) { return until(done); }));
    kovrat::testing::ScriptedAttacker attacker;
    const auto play = [&] {
        MatchSimulation &red_match = *red.authority->simulation;
        red.authority->submit_input(red.actor(), attacker.command(red_match, red.actor(), ++red.seq));
        // Blue keeps running towards the side wall on its own half of the y axis: at y = 2 it
        // steers +1, at y = -3 it steers -1. If its disc is not in the simulation yet, it steers
        // -1.
        const PlayerState *own = blue.authority->simulation->players.find(blue.actor());
        const float wall = own && own->position.y >= 0.0f ? 1.0f : -1.0f;
        blue.authority->submit_input(blue.actor(), InputCommand::of(++blue.seq, Vec2{0.0f, wall}, 0.0, false));
    };
    ASSERT_TRUE(until([&] { return red.authority->simulation->finished && blue.authority->simulation->finished; }, 45000, play))
        << red.authority->simulation->score[0] << ":" << red.authority->simulation->score[1];
    ASSERT_EQ(red.authority->simulation->score, (std::array<qint64, 2>{1, 0}));
    QVariant recorded;
    // The clients can see the end before the server has stored the result, so the table is polled.
    // The controller must not sign in again earlier, or its wallet could lack the match's reward.
    ASSERT_TRUE(until([&] {
        return sql("SELECT COUNT(*) FROM match_records WHERE account = ?", {account}, &recorded) && recorded.toInt() > 0;
    })) << "the server recorded the match";
    // Red and blue have done their part; later waits run only the controller.
    clients.clear();

    // The same device sees the daily win mission done and the boosted coins of the match.
    ASSERT_NO_FATAL_FAILURE(start_controller(red.key_file()));
    const QVariantList rewards = controller->existing_wallet()->state.value("rewards").toList();
    ASSERT_EQ(rewards.size(), 1);
    // The win pays 60 and a quarter of that is 15, so 75 in a single reward entry. Without the
    // boost it would be 60.
    EXPECT_EQ(rewards.first().toMap().value("coins"), 60 + 15) << "a win and the disk boost's 25 %";
    auto *daily = open_tab<MissionProgressView>("missions", "DailyMissions");
    ASSERT_TRUE(daily);
    QStringList rows;
    const QList<QLabel *> tasks = daily->findChildren<QLabel *>("MissionTask");
    const QList<QLabel *> tallies = daily->findChildren<QLabel *>("MissionTally");
    // Tasks and tallies are separate labels paired by their order. The double bound keeps the
    // indexing in range if the counts differ, and the comparison below then fails on the missing
    // rows.
    for (qsizetype i = 0; i < tasks.size() && i < tallies.size(); ++i) rows << tasks[i]->text() + ' ' + tallies[i]->text();
    // Red's single goal counts in all three missions: 1 of 3 goals or assists, 1 of 5 goals, and
    // the one win it contributed to, which alone is complete.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Gol veya asist yap 1/3"), QStringLiteral("Gol at 1/5"), QStringLiteral("Katkı verdiğin maçı kazan 1/1")}));
    auto *weekly = node<MissionProgressView>("WeeklyMissions");
    ASSERT_TRUE(weekly);
    auto *slot_count = open_tab<QLabel>("bonus_inventory", "SlotCount");
    ASSERT_TRUE(slot_count);
    EXPECT_EQ(slot_count->text(), u"✓ 4") << "the match spent one of the card's five";
}

TEST_F(ShopShelvesRoadTest, ASkinBoughtOnTheMarketIsWornInARoom) {
    // The fixture's `start_controller` is not used because it enters through the market. This test
    // goes in through the rooms page, where a username has to be set first.
    controller = kovrat::testing::start_controller(market, loop, folder.filePath("device.key"));
    controller->resize(1280, 720);
    controller->show();
    ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_username_gate(*controller, server.origin(), QStringLiteral("rooms"),
                                                                QStringLiteral("Vitrin_1"), [&](auto done) { return until(done); }));
    ASSERT_TRUE(until([&] { return controller->screen() == Screen::ROOMS && controller->existing_road()->lobby.available(); }));
    controller->create_page();
    ASSERT_TRUE(controller->room_create_page());
    controller->room_create_page()->name()->setText(QStringLiteral("Vitrin odası"));
    controller->findChild<QPushButton *>("RoomCreate")->click();
    ASSERT_TRUE(until([&] { return controller->screen() == Screen::LOBBY; }));
    const QString actor = controller->existing_road()->actor();
    // Reads the skin from the room view the server sent, not from local preferences. It gives an
    // empty string while the actor is not among the members.
    const auto worn = [&] {
        return controller->existing_road()->lobby.view.value("members").toMap().value(actor).toMap().value("disk_skin").toString();
    };

    // A skin the wallet does not hold yet cannot be worn; bought on the market, it can.
    ASSERT_TRUE(sql("UPDATE accounts SET coins = 2000 WHERE id = ?", {controller->current_account()}));
    controller->market_page(false);
    ASSERT_TRUE(until([&] { return controller->shown_market() && !controller->shown_market()->catalog_loading() &&
                                   !controller->existing_wallet()->state.isEmpty() && !controller->existing_wallet()->busy; }))
        << screen_name(controller->screen()).toStdString()
        << " loading=" << (controller->shown_market() && controller->shown_market()->catalog_loading())
        << " wallet=" << controller->existing_wallet()->state.size() << " account=" << controller->current_account().toStdString();
    const QString item = QStringLiteral("disk:aurora");
    ASSERT_TRUE(controller->existing_wallet()->state.value("catalog").toMap().contains(item)) << "the server sells it";
    const QString before = worn();
    controller->equip_look("aurora", controller->preferences().ball_skin);
    // The refusal is immediate and local: the preference still equals the skin the room showed
    // before the attempt.
    EXPECT_EQ(controller->preferences().disk_skin, before);
    MarketScreen *screen = controller->shown_market();
    screen->show_category("disk");
    // `select_skin` takes a position in the list of the category shown, so `show_category` has to
    // come first. `indexOf` gives -1 if the skin is not listed.
    screen->select_skin(int(screen->ids().indexOf("aurora")));
    screen->findChild<QPushButton *>("EquipSkin")->click();
    auto *review = controller->purchase_review();
    ASSERT_TRUE(review);
    review->confirm_button()->click();
    // The same `equip_look` call that was refused above is repeated only once the wallet lists the
    // item as owned.
    ASSERT_TRUE(until([&] { return controller->existing_wallet()->state.value("owned").toStringList().contains(item); }));
    controller->equip_look("aurora", controller->preferences().ball_skin);
    EXPECT_EQ(controller->preferences().disk_skin, "aurora");
    // The preference changes at once, but the room's view follows only after a trip to the server,
    // hence the wait.
    ASSERT_TRUE(until([&] { return worn() == u"aurora"; })) << "the room hub took the skin: " << worn().toStdString();

    // A disc that no market sells is refused over the same socket, and the worn skin stays.
    controller->existing_road()->lobby.action("skin", {{"disk_skin", "not_a_disc"}});
    // The condition never holds, so this simply runs frames for half a second, and its false
    // result is ignored on purpose. Without that time the check below would pass before the server
    // had handled the request.
    until([] { return false; }, 500);
    EXPECT_EQ(worn(), "aurora");
}

}  // namespace
}  // namespace kovrat
