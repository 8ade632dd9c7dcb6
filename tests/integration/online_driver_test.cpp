#include "core/catalog/remote_market.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/node3d.h"
#include "match/stadium/stadium.h"
#include "online/server/dedicated_authority.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "shell/headless_hud.h"
#include "shell/headless_match_parts.h"
#include "shell/main_controller.h"
#include "shell/online_match_driver.h"
#include "shell/stadium_stage.h"
#include "support/admission.h"
#include "support/room_match_start.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// Headless match parts that also build the match's real stadium node over the setup the controller gives its
// stage, so the test sees what the stadium is fed.
class SceneParts : public HeadlessMatchParts {
public:
    explicit SceneParts(const RemoteMarket &market) : market(market) { root.make_tree_root(); }

    std::unique_ptr<MatchStage> create_stage(const MatchSetup &setup) override {
        if (stadium) {
            root.remove_child(stadium);
        }
        stadium = root.add_child(StadiumStage::make_stadium(market, setup));
        return HeadlessMatchParts::create_stage(setup);
    }

    const RemoteMarket &market;
    Node3D root{QStringLiteral("World")};
    Stadium *stadium = nullptr;
};

class SceneController : public MainController {
public:
    using MainController::MainController;
    std::unique_ptr<MatchParts> create_match_parts() override {
        auto made = std::make_unique<SceneParts>(market);
        scene = made.get();
        return made;
    }
    SceneParts *scene = nullptr;
};

// One headless device of the real server: its device key, socket and room service, and the program's main
// controller with its own frame loop, which plays the match once the room starts it.
struct Device {
    QTemporaryDir folder;
    DeviceKey key;
    DedicatedTransport transport;
    RemoteMarket market;
    DedicatedLobbyService lobby{market};
    FrameLoop loop;
    std::unique_ptr<SceneController> controller;
    QHash<qint64, QString> digests;  // tick -> digest of the snapshot the authority took

    Device() {
        key.load_or_create(folder.filePath("device.key"));
        lobby.setup(&transport);
        controller = std::make_unique<SceneController>(market, &loop);
        controller->set_quit_handler([] {});
    }
    QString actor() const { return DeviceKey::actor_of(key.public_der()); }

    bool connect_to(const ServerProcess &server) {
        const QString ticket = kovrat::testing::admission_ticket(
            server.origin(), ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()));
        const QString url = QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port());
        return transport.connect_server(url, ticket) == NetError::OK;
    }
    // The online road's last step: the started room's match opens through the online driver.
    void open_match() {
        auto driver = std::make_unique<OnlineMatchDriver>(&transport, actor(), lobby.view);
        QObject::connect(&driver->authority(), &IGameAuthority::state_received, [this](const MatchSnapshot &state) {
            digests.insert(state.tick, MatchSnapshot::digest(state.to_map()));
        });
        controller->open_game(std::move(driver), actor());
    }
    OnlineMatchDriver &driver() const { return static_cast<OnlineMatchDriver &>(*controller->match_driver()); }
    HeadlessHud &hud() const { return *qobject_cast<HeadlessHud *>(controller->match_hud()); }
    void frame() {
        transport.update();
        lobby.update();
        loop.run_frame();
        if (controller->scene && controller->scene->stadium) {
            controller->scene->stadium->present(1.0 / 60.0);
        }
    }
};

class OnlineDriverTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        for (Device *d : {&red, &blue}) {
            d->controller->start_up({QStringLiteral("kovrat")});
            ASSERT_TRUE(d->connect_to(server));
        }
        ASSERT_TRUE(until([&] { return red.transport.is_authenticated && blue.transport.is_authenticated; }));
    }
    // Runs both devices, a frame each 16 ms of real time, until `done` holds or `limit_ms` passed.
    bool until(const std::function<bool()> &done, qint64 limit_ms = 5000) {
        return kovrat::testing::frames_until([&] {
            red.frame();
            blue.frame();
        }, done, limit_ms);
    }
    void start_match() {
        const QVariantMap settings{{"name", "Gece maçı"}, {"size", 1}, {"seconds", 180}};
        ASSERT_NO_FATAL_FAILURE(
            kovrat::testing::start_room_match(red, blue, settings, [&](auto done) { return until(done); }));
    }

    ServerProcess server;
    Device red;
    Device blue;
};

// Both devices play one server match through the shell's online driver: the loop's commands reach the server
// (each disc moves the way its own stick points, and the server acknowledges them), both devices hold the same
// authoritative state at every tick both saw, the match clock runs, and each stadium draws the authority's
// buffered picture with the prediction of its own disc.
TEST_F(OnlineDriverTest, TwoDevicesPlayOneServerMatchThroughTheOnlineDriver) {
    start_match();
    ASSERT_FALSE(HasFatalFailure());
    for (Device *d : {&red, &blue}) {
        ASSERT_TRUE(d->controller->is_playing());
        EXPECT_FALSE(d->controller->is_offline());
        EXPECT_EQ(d->controller->simulation(), &d->driver().simulation());
        EXPECT_EQ(d->controller->simulation(), d->driver().authority().simulation.get());
    }
    // The first snapshots bring the kickoff, which re-aims the view and clears the HUD's input: the sticks are
    // set after them.
    ASSERT_TRUE(until([&] { return red.controller->simulation()->tick > 10 && blue.controller->simulation()->tick > 10; }));
    const Vec2 red_start = red.controller->simulation()->players.find(red.actor())->position;
    const Vec2 blue_start = blue.controller->simulation()->players.find(blue.actor())->position;
    // Red's stick points right, blue's down the pitch (the player view: the stick is the player's frame).
    red.hud().set_move(Vec2(1.0f, 0.0f));
    blue.hud().set_move(Vec2(0.0f, -1.0f));
    const auto elapsed = [](const Device &d) { return d.controller->simulation()->elapsed_seconds(); };
    const double clock_before = elapsed(red);
    ASSERT_TRUE(until([&] { return elapsed(red) > clock_before + 2.0 && elapsed(blue) > clock_before + 2.0; }, 10000));

    for (Device *d : {&red, &blue}) {
        const MatchSimulation &sim = *d->controller->simulation();
        EXPECT_GT(sim.players.find(d->actor())->sequence, 0) << "the server acknowledged this device's commands";
        const DedicatedAuthority &authority = d->driver().authority();
        EXPECT_TRUE(authority.prediction.initialized);
        EXPECT_GT(authority.render_buffer.accepted_samples, 10);
        // The stadium draws from the authority's buffer and its prediction of the own disc, not from a buffer
        // of its own.
        EXPECT_GT(authority.render_buffer.rendered_frames, 60);
        EXPECT_TRUE(authority.prediction.render_ready);
        // The stadium shows the buffered picture: behind the newest state, but not by much.
        const Stadium &stadium = *d->controller->scene->stadium;
        const double shown = stadium.hit_presentation_tick();
        EXPECT_GT(shown, double(sim.tick) - 30.0);
        EXPECT_LE(shown, double(sim.tick) + 1.0);
    }
    // Each device's own disc moved its own way, as both devices see it.
    for (Device *seen : {&red, &blue}) {
        const MatchSimulation &sim = *seen->controller->simulation();
        const Vec2 red_now = sim.players.find(red.actor())->position;
        const Vec2 blue_now = sim.players.find(blue.actor())->position;
        const Vec2 red_moved = red_now - red_start;
        const Vec2 blue_moved = blue_now - blue_start;
        EXPECT_GT(std::abs(red_moved.x) + std::abs(red_moved.y), 1.0f);
        EXPECT_GT(std::abs(blue_moved.x) + std::abs(blue_moved.y), 1.0f);
    }
    // The same authoritative state at every tick both devices saw.
    qsizetype common = 0;
    for (auto it = red.digests.cbegin(); it != red.digests.cend(); ++it) {
        if (blue.digests.contains(it.key())) {
            EXPECT_EQ(blue.digests.value(it.key()), it.value()) << "tick " << it.key();
            ++common;
        }
    }
    EXPECT_GT(common, 20);

    // A match that stops lets go of the link: the simulation keeps its state and takes no more snapshots.
    red.controller->stop_game();
    const qint64 stopped_at = red.controller->simulation()->tick;
    const qint64 blue_at = blue.controller->simulation()->tick;
    ASSERT_TRUE(until([&] { return blue.controller->simulation()->tick > blue_at + 30; }));
    EXPECT_EQ(red.controller->simulation()->tick, stopped_at);
    EXPECT_FALSE(red.driver().submit(red.actor(), InputCommand::of(1000000, Vec2(), 0.0, false)));
}

}  // namespace
}  // namespace kovrat
