/*
 * Drives the weekly cup panel through a real client and transport, with a scripted socket in place
 * of the network. Server states enter as packets emitted on the transport, reach the client, and
 * show in the panel after its tick; clicks travel the other way and are read back as decoded
 * messages from the socket. The match and event helpers build complete maps with defaults, so that
 * a test names only what matters to it. Time comes from two places: the server's "now" in seconds
 * and a manual clock that moves the countdown between states.
 */
#include "menu/weekly_cup_panel.h"

#include "../online/fake_server_socket.h"
#include "../online/welcomed_transport.h"
#include "core/base/monotonic_clock.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"
#include "services/weekly_cup_client.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

const QString ACTOR = QStringLiteral("0123456789abcdef0123456789abcdef");

// A complete match between entries e1 and e2 that is still waiting. The changes are applied last
// and replace defaults of the same key, so a test can empty a side or set a result.
QVariantMap match(const QString &id, int round, QVariantMap changes = {}) {
    QVariantMap m{{"id", id},       {"status", "waiting"}, {"checked", false}, {"red", "e1"},
                  {"blue", "e2"},   {"winner", ""},        {"deadline", 0},    {"round", round},
                  {"ready_count", 0}, {"reason", ""},      {"score", QVariantList{}}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) m.insert(it.key(), it.value());
    return m;
}

// A cup with two entries of size members each. Its times are seconds on the server's clock:
// registration opens at 1000 and closes at 5000, and the default "now" of 2000 falls between them.
QVariantMap event(const QString &id, QVariantMap changes = {}, int size = 1) {
    QVariantMap entries;
    for (const char *entry : {"e1", "e2"}) {
        QVariantList members;
        // Member ids join the entry and a position, so e1 with size 3 has e1-0, e1-1 and e1-2.
        for (int i = 0; i < size; ++i) members.append(QStringLiteral("%1-%2").arg(entry).arg(i));
        entries.insert(entry, QVariantMap{{"name", QStringLiteral("Ad %1").arg(entry)}, {"members", members}});
    }
    QVariantMap e{{"id", id},        {"size", size},   {"phase", "registration"}, {"open", 1000},
                  {"close", 5000},   {"publish", 5500}, {"start", 6000},          {"count", 2},
                  {"capacity", 16},  {"own", ""},       {"champion", ""},         {"leader", false},
                  {"entries", entries}, {"matches", QVariantList{}}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) e.insert(it.key(), it.value());
    return e;
}

class WeeklyCupPanelTest : public ::testing::Test {
public:
    void SetUp() override {
        // A fatal assertion inside the helper returns only from the helper; this wrapper also
        // stops SetUp, so no test goes on with a connection that was not welcomed.
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::open_welcomed(transport, script, ACTOR, {{"weekly_cup", true}}));
        client.bind(&transport);
        client.visible_page = true;
        panel = std::make_unique<WeeklyCupPanel>();
        panel->configure(&client, "ember");
        // Empties the record of anything sent during set-up, so the first sent() of a test holds
        // only the messages since then.
        sent();
    }
    void state(const QVariantList &events, qint64 now = 2000) {
        // The packet is emitted directly on the transport and skips the socket and the wire
        // format. Only outgoing messages are decoded from bytes.
        emit transport.packet_received("@server", {{"type", "cup"}, {"schema", 1}, {"available", true},
                                                   {"now", now}, {"events", events}});
        panel->tick();  // the per-frame check: a state whose events are unchanged moves only the clock
    }
    // Takes the messages out of the script as it reads them, so a second call returns only what
    // was sent in between. Pings are dropped because they belong to the connection and would upset
    // the counts.
    QList<QVariantMap> sent() {
        QList<QVariantMap> out;
        for (const QByteArray &bytes : script->take_sent()) {
            const QVariantMap message = DedicatedWire::decode(bytes);
            if (message.value("type").toString() != u"ping") out.append(message);
        }
        return out;
    }
    QPushButton *button(const char *name) { return panel->findChild<QPushButton *>(QString::fromLatin1(name)); }
    QStringList statuses() {
        QStringList out;
        for (QLabel *label : panel->findChildren<QLabel *>("CupMatchStatus")) out.append(label->text());
        return out;
    }

    // The members are destroyed in reverse order, so the panel goes before the client it was
    // configured with. That order matters, as the panel clears the client's visible_page when it
    // is destroyed.
    ManualClock clock{5000};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    DedicatedTransport transport;
    WeeklyCupClient client;
    std::unique_ptr<WeeklyCupPanel> panel;
};

TEST_F(WeeklyCupPanelTest, ChoosesTheEventOfTheFormatAndMode) {
    EXPECT_TRUE(panel->texts().contains("Kupa takvimi şu anda kullanılamıyor.")) << "no state yet";
    // The panel starts with the one-player format, so the three-player cup is not chosen until
    // CupTeams is clicked.
    state({event("sunday-1v1-a"), event("sunday-1v1-b"), event("sunday-3v3-a", {}, 3)});
    EXPECT_EQ(panel->selected_event().value("id"), "sunday-1v1-b") << "the later one in list order";
    EXPECT_FALSE(panel->test_toggle()->isVisibleTo(panel.get()));
    button("CupTeams")->click();
    EXPECT_EQ(panel->selected_event().value("id"), "sunday-3v3-a");
    button("CupSingles")->click();
    // The click reaches a toggle that is hidden while the list has only Sunday cups, and it must
    // not switch the mode.
    panel->test_toggle()->click();
    EXPECT_FALSE(panel->test_mode()) << "without test cups test mode stays off";

    // The three test cups compete for selection. The live one with an own entry wins although
    // test-1v1-11 is live too and comes later in the list.
    const QVariantMap live = event("test-1v1-9", {{"phase", "live"}, {"own", "e1"}});
    const QVariantMap later_live = event("test-1v1-11", {{"phase", "live"}});
    // Nothing in the map but the id marks this as a test cup. It is the only one still in
    // registration, so the button for the next cup must name it and not the live cup on display.
    const QVariantMap upcoming = event("test-1v1-10", {{"phase", "registration"}, {"start", 0}});
    state({event("sunday-1v1-a"), live, upcoming, later_live});
    EXPECT_TRUE(panel->test_toggle()->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->test_toggle()->text(), "TEST KUPASI");
    panel->test_toggle()->click();
    EXPECT_EQ(panel->test_toggle()->text(), "PAZAR KUPASI");
    EXPECT_EQ(panel->selected_event().value("id"), "test-1v1-9") << "the live cup with an own entry";
    EXPECT_TRUE(panel->texts().contains("SAATLİK TEST KUPASI"));
    QPushButton *next = button("CupSubmit");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), "SONRAKİ KUPAYA BAŞVUR");
    next->click();
    const QList<QVariantMap> out = sent();
    // Exactly one message since SetUp also shows that changing format and mode sent nothing.
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0], (QVariantMap{{"type", "cup_register"}, {"event", "test-1v1-10"}, {"match", ""}, {"skin", "ember"}}));

    state({upcoming});
    EXPECT_EQ(panel->selected_event().value("id"), "test-1v1-10") << "without a live one the upcoming cup";
    // A start of 0 is midnight UTC on 1 January 1970, and the panel writes it as 03:00, three
    // hours ahead of UTC.
    EXPECT_TRUE(panel->texts().contains("1970-01-01 03:00"));
    panel->test_toggle()->click();
    state({event("sunday-1v1-a", {{"start", 0}})});
    EXPECT_TRUE(panel->texts().contains("1970-01-01"));
}

TEST_F(WeeklyCupPanelTest, RegistrationWindowAndTheLeader) {
    struct Case {
        const char *name;
        qint64 now;
        QVariantMap changes;
        const char *button;
        bool enabled;
        const char *note;
    };
    // With open at 1000 and close at 5000, 500 is too early, 2000 is inside, and 5000 itself is
    // already closed. For a registered entry the button turns into a withdrawal that only the
    // leader can press. A null note leaves the note unchecked.
    const Case cases[] = {
        {"before open", 500, {}, "BAŞVUR", false, "Başvurular cumartesi 12:00’de açılır."},
        {"open", 2000, {}, "BAŞVUR", true, "Kadrolar sabittir. Her oyuncu maçına 90 saniye içinde katılmalı."},
        {"at close", 5000, {}, "BAŞVUR", false, "Kadrolar sabittir. Her oyuncu maçına 90 saniye içinde katılmalı."},
        {"registered leader", 2000, {{"own", "e1"}, {"leader", true}}, "BAŞVURUYU GERİ ÇEK", true, nullptr},
        {"registered member", 2000, {{"own", "e1"}, {"leader", false}}, "BAŞVURUYU GERİ ÇEK", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state({event("sunday-1v1-a", c.changes)}, c.now);
        ASSERT_NE(panel->submit_button(), nullptr);
        EXPECT_EQ(panel->submit_button()->text(), QString::fromUtf8(c.button));
        EXPECT_EQ(panel->submit_button()->isEnabled(), c.enabled);
        if (c.note) {
            EXPECT_EQ(panel->note_label()->text(), QString::fromUtf8(c.note));
        }
    }
    state({event("sunday-1v1-a", {{"own", "e1"}, {"leader", true}})});
    EXPECT_TRUE(panel->texts().contains("BAŞVURUN   ·   e1-0"));
    panel->submit_button()->click();
    // value(0) gives an empty map when nothing was sent, so the test fails on the comparison and
    // not on a bad index.
    EXPECT_EQ(sent().value(0).value("type"), "cup_withdraw");
    QSignalSpy group(panel.get(), &WeeklyCupPanel::group_requested);
    button("CupGroup")->click();
    EXPECT_EQ(group.size(), 1);
}

TEST_F(WeeklyCupPanelTest, CheckInCountdownAndTheBracket) {
    // One match for each status text, in the order the labels are compared below. Rounds 1, 1, 1,
    // 1, 2, 2, 3 make three columns, and the last one is headed as the final.
    const QVariantList matches{
        match("m1", 1, {{"status", "checkin"}, {"deadline", 2095}, {"ready_count", 3}}),
        match("m2", 1, {{"status", "done"}, {"reason", "bye"}, {"blue", ""}, {"winner", "e2"}}),
        match("m3", 1, {{"status", "done"}, {"score", QVariantList{2, 1}}, {"winner", "e1"}}),
        match("m4", 1, {{"status", "done"}, {"reason", "no_show"}}),
        match("m5", 2, {{"red", ""}, {"blue", ""}}),
        match("m6", 2, {{"status", "running"}}),
        match("m7", 3, {{"status", "done"}, {"reason", "double_no_show"}}),
    };
    // The deadline 2095 less the server's 2000 leaves 95 seconds. Two sides of three players make
    // the 6 in "3/6 hazır".
    state({event("sunday-3v3-a", {{"phase", "live"}, {"own", "e1"}, {"matches", matches}}, 3)}, 2000);
    button("CupTeams")->click();
    ASSERT_NE(panel->countdown_label(), nullptr);
    EXPECT_EQ(panel->current_game().value("id"), "m1");
    EXPECT_EQ(panel->countdown_label()->text(), "KATILIM · 95 sn   /   3/6 hazır");
    // The clock counts milliseconds: 1000 of them take one second off the countdown without a new
    // state from the server.
    clock.advance(1000);
    panel->tick();
    EXPECT_EQ(panel->countdown_label()->text(), "KATILIM · 94 sn   /   3/6 hazır");
    // In all 201 seconds have now passed, which puts the time at 2201, well after the deadline of
    // 2095.
    clock.advance(200000);
    panel->tick();
    EXPECT_EQ(panel->countdown_label()->text(), "KATILIM · 0 sn   /   3/6 hazır") << "never below 0";
    EXPECT_EQ(statuses(), (QStringList{"KATILIM BEKLENİYOR", "BAY", "TAMAMLANDI  2 : 1", "HÜKMEN", "BEKLENİYOR", "MAÇTA",
                                       "İKİ TARAF DA KATILMADI"}));
    QStringList headings;
    for (QLabel *label : panel->findChildren<QLabel *>("CupRoundHeading")) headings.append(label->text());
    EXPECT_EQ(headings, (QStringList{"1. TUR", "2. TUR", "FİNAL"}));
    EXPECT_TRUE(panel->texts().contains("Rakip bekleniyor"));
    button("CupCheckin")->click();
    // The message names the match as well as the cup, unlike a registration, where "match" is
    // empty.
    EXPECT_EQ(sent().value(0), (QVariantMap{{"type", "cup_checkin"}, {"event", "sunday-3v3-a"}, {"match", "m1"},
                                            {"skin", "ember"}}));

    const QVariantList checked{match("m1", 1, {{"status", "checkin"}, {"checked", true}, {"deadline", 2095}})};
    state({event("sunday-3v3-a", {{"phase", "live"}, {"own", "e1"}, {"matches", checked}}, 3)});
    EXPECT_EQ(button("CupCheckin")->text(), "KATILIM ONAYLANDI");
    EXPECT_FALSE(button("CupCheckin")->isEnabled());
    // A single match in round 4: its heading has to come from being the last column, since three
    // earlier rounds are absent.
    const QVariantList waiting{match("m1", 4, {{"status", "waiting"}})};
    state({event("sunday-3v3-a", {{"phase", "live"}, {"own", "e2"}, {"matches", waiting}}, 3)});
    EXPECT_EQ(panel->countdown_label()->text(), "Rakibin bekleniyor.");
    EXPECT_EQ(panel->findChildren<QLabel *>("CupRoundHeading").value(0)->text(), "FİNAL")
        << "the column of the last match is the final whatever its round";

    panel.reset();
    EXPECT_FALSE(client.visible_page) << "leaving the page lets the client unsubscribe";
}

}  // namespace
