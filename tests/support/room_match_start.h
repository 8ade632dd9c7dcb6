#pragma once

#include <QVariantMap>

#include <gtest/gtest.h>

namespace kovrat::testing {

// Two players of the real server into one started room match: `red` opens a room of `settings`, `blue` joins
// it, both say ready, red starts it and both open the match on the started view. A player is any client with
// a room service `lobby`, its `actor()` and `open_match()`; `until` is the test's own wait.
template <typename Player, typename Until>
void start_room_match(Player &red, Player &blue, const QVariantMap &settings, const Until &until) {
    red.lobby.create(settings);
    ASSERT_TRUE(until([&] { return red.lobby.accepted; }));
    blue.lobby.join(red.lobby.view.value("id").toString());
    ASSERT_TRUE(until([&] { return blue.lobby.accepted && red.lobby.view.value("members").toMap().size() == 2; }));
    red.lobby.action("ready");
    blue.lobby.action("ready");
    ASSERT_TRUE(until([&] {
        const QVariantMap members = red.lobby.view.value("members").toMap();
        return members.value(red.actor()).toMap().value("ready").toBool() &&
               members.value(blue.actor()).toMap().value("ready").toBool();
    }));
    red.lobby.action("start");
    ASSERT_TRUE(until([&] { return red.lobby.view.value("started").toBool() && blue.lobby.view.value("started").toBool(); }));
    red.open_match();
    blue.open_match();
}

}  // namespace kovrat::testing
