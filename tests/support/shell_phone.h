#pragma once

#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "online/identity/eos_identity.h"
#include "online/server/dedicated_lobby_service.h"
#include "pages/profile_name_dialog.h"
#include "services/player_cards.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "support/terms_acceptance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

// The program as a test drives it: a main controller started on a folder of its own, its frame loop run as the
// display would run it, and the username gate that guards the online pages passed as a player passes it.

namespace kovrat::testing {

// The online-services configuration of a device that has been set up ("eos.cfg" in the user data folder, five
// values as the game server hands them out); a fresh data folder has none. True when it was written.
inline bool store_online_configuration() {
    ConfigDocument cfg;
    for (const QString &key : EOSIdentity::CONFIG_KEYS) {
        cfg.set_value(QString::fromLatin1(EOSIdentity::SECTION), key, QStringLiteral("0123456789abcdef0123456789abcdef"));
    }
    return cfg.save(DataFolder::file(QStringLiteral("eos.cfg"))) == ConfigDocument::Error::OK;
}

// A controller as the app starts it, with its device key in `key_file`; `prepare` sets what the app sets before
// start-up (a window size, a settings file) since start-up reads it.
inline std::unique_ptr<MainController> start_controller(RemoteMarket &market, FrameLoop &loop, const QString &key_file,
                                                        const std::function<void(MainController &)> &prepare = {}) {
    auto controller = std::make_unique<MainController>(market, &loop);
    controller->set_quit_handler([] {});
    controller->set_device_key_file(key_file);
    if (prepare) prepare(*controller);
    controller->start_up({QStringLiteral("kovrat")});
    return controller;
}

// Shows the window at the phone's landscape size without taking the focus: other window tests share the
// virtual display and wait for their own window to be active.
inline void show_quietly(MainController &controller) {
    controller.resize(1280, 720);
    controller.setAttribute(Qt::WA_ShowWithoutActivating);
    controller.show();
}

// One phone: its own folder (the device key in it), market, frame loop and the controller started on them,
// pointed at the server at `origin` when one is given; with the look-ups the road tests read its pages by.
struct ShellPhone {
    explicit ShellPhone(const QString &origin = QString(), const std::function<void(MainController &)> &prepare = {})
        : controller(start_controller(market, loop, folder.filePath("device.key"), prepare)) {
        if (!origin.isEmpty()) controller->set_server_url(origin);
    }
    // The named node of the current page (null when there is none).
    template <typename T = QPushButton> T *node(const QString &name) const {
        return controller->pages().page() ? controller->pages().page()->findChild<T *>(name) : nullptr;
    }
    QString status() const { return controller->pages().status() ? controller->pages().status()->text() : QString(); }
    QVariantMap record() const { return controller->current_profile(); }

    QTemporaryDir folder;
    RemoteMarket market;
    FrameLoop loop;
    std::unique_ptr<MainController> controller;
};

// A phone whose player goes by `nickname` on the home page and takes `username` at the username gate, with the
// look-ups of the road tests that play between two such phones.
struct NamedPhone : ShellPhone {
    NamedPhone(const QString &nickname, const QString &username, const std::function<void(MainController &)> &prepare = {})
        : ShellPhone(QString(), prepare), nickname(nickname), username(username) {
        controller->set_display_name_for_test(nickname);
    }
    MainController &c() const { return *controller; }
    DedicatedLobbyService &lobby() const { return controller->existing_road()->lobby; }
    QString actor() const { return controller->existing_road()->actor(); }
    // A node anywhere in the window, widgets deleted later gone first (a rebuilt page leaves its old nodes).
    template <typename T>
    T *named(const QString &name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return controller->findChild<T *>(name);
    }

    QString nickname;
    QString username;
};

// Handles events until `done` holds or `limit_ms` pass, calling `frame` every 16 ms of real time as the display
// would; whether it held.
inline bool frames_until(const std::function<void()> &frame, const std::function<bool()> &done, qint64 limit_ms,
                         int event_slice_ms = 2) {
    QElapsedTimer waited;
    waited.start();
    qint64 next_frame = 0;
    while (waited.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, event_slice_ms);
        if (waited.elapsed() >= next_frame) {
            next_frame += 16;
            frame();
        }
        if (done()) return true;
    }
    return false;
}

// The same with each of `loops` running one frame every 16 ms.
inline bool frames_until(std::initializer_list<FrameLoop *> loops, const std::function<bool()> &done, qint64 limit_ms,
                         int event_slice_ms = 2) {
    const QList<FrameLoop *> running(loops);
    return frames_until([&] {
        for (FrameLoop *loop : running) loop->run_frame();
    }, done, limit_ms, event_slice_ms);
}

// Opens `entry` from the home page and gives the fresh guest account the username `username` where such an
// account picks it: on the profile editor, through its rename dialog, the user terms accepted first since the
// server takes no name without them. `until` is the test's own wait; the page that follows is the caller's to
// check.
template <typename Until>
void pass_username_gate(MainController &controller, const QString &origin, const QString &entry, const QString &username,
                        const Until &until) {
    controller.set_server_url(origin);
    controller.online_from_menu(entry);
    ASSERT_TRUE(until([&] {
        return controller.screen() == Screen::PROFILE && controller.current_profile_tab() == u"edit" &&
               !controller.server_profile()->busy && !controller.player_cards()->busy;
    })) << entry.toStdString();
    ASSERT_TRUE(accept_terms(origin, controller.existing_road()->connect_token()));
    controller.open_profile_name_dialog();
    auto *dialog = controller.findChild<ProfileNameDialog *>(QStringLiteral("ProfileNameDialog"));
    ASSERT_TRUE(dialog);
    dialog->field->setText(username);
    dialog->submit();
}

}  // namespace kovrat::testing
