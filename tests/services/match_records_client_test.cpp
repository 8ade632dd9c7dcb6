/*
 * Tests how a server's match history is checked, fetched and used to tell a player about a lost
 * match. One table runs reply packets through the validity check, a second test follows a fetch to
 * its completed or failed signal, and the rest drive a notice that remembers hints and looks them
 * up in the fetched history. Replies come from a real test server or from a scripted one. The
 * builders give a valid packet, and a case changes just the fields it is about.
 */
#include "core/records/profile_store.h"
#include "services/account_client_test.h"
#include "services/match_return_notice.h"
#include "services/server_results.h"

namespace kovrat {
namespace {

// Rooms have 24 characters here; the tests use 23 to get a refusal.
const QString ROOM = QString(24, u'a');

// The default is a consistent win: team 0 is red and leads 2-1. A change replaces a field of the
// same name or adds a new one.
QVariantMap entry(const QVariantMap &changes = {}) {
    QVariantMap e{{"id", QString(32, u'1')}, {"size", 1},          {"ended", 1800000000}, {"team", 0},
                  {"red", 2},                {"blue", 1},          {"outcome", "win"},    {"reason", "normal"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) e.insert(it.key(), it.value());
    return e;
}

QVariantMap history(const QVariantList &entries) {
    return {{"schema", 1}, {"matches", entries}};
}

class MatchRecordsClientTest : public testing::AccountClientTest {
protected:
    QVariantMap hint(const QString &result_id, const QString &room = ROOM) {
        return {{"actor", identity.actor_id}, {"url", scripted_origin()}, {"room", room}, {"epoch", 1},
                {"result_id", result_id}};
    }
    // The notice's next tick, and its fetch answered.
    void tick(MatchReturnNotice &notice) {
        // If no fetch is due, busy is already false and the wait ends at once. The extra event
        // pass delivers whatever was queued when the fetch ended.
        notice.check_now();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notice.history().busy; }, 5000));
        QCoreApplication::processEvents();
    }
};

TEST_F(MatchRecordsClientTest, TheReplyRuleTable) {
    struct Case {
        const char *label;
        QVariantMap packet;
        bool valid;
    };
    QVariantList twenty_one;
    // The ids are padded hex numbers, 20 giving thirty zeros and "14". They all differ, so the
    // count alone can make the packet invalid.
    for (int i = 0; i < 21; ++i) twenty_one.append(entry({{"id", QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'))}}));
    // Outcome, reason and score have to agree. At 2-1 team 1 cannot have won, but a player who
    // left has a loss even with the better score, while a forfeit cannot go with a loss. A size of
    // 1 allows one opponent, and a start of 1800000001 is one past the end.
    const Case cases[] = {
        {"one normal win", history({entry()}), true},
        {"21 entries", history(twenty_one), false},
        {"the same id twice", history({entry(), entry()}), false},
        {"a key outside the list", history({entry({{"mvp", true}})}), false},
        {"team 1 winning 2-1 is a loss", history({entry({{"team", 1}})}), false},
        {"left_match goes with loss", history({entry({{"team", 0}, {"outcome", "loss"}, {"reason", "left_match"}})}), true},
        {"forfeit with a loss", history({entry({{"outcome", "loss"}, {"reason", "forfeit"}})}), false},
        {"aborted after a restart", history({entry({{"outcome", "aborted"}, {"reason", "server_restart"}})}), true},
        {"two opponents in a 1v1", history({entry({{"opponents", QVariantList{"a", "b"}}})}), false},
        {"an opponent with a line feed", history({entry({{"opponents", QVariantList{"a\nb"}}})}), false},
        {"started after ended", history({entry({{"started", 1800000001}})}), false},
        {"room empty", history({entry({{"room", ""}})}), true},
        {"room of 23 digits", history({entry({{"room", QString(23, u'a')}})}), false},
        {"size 6", history({entry({{"size", 6}})}), false},
        {"schema 2", QVariantMap{{"schema", 2}, {"matches", QVariantList{}}}, false},
    };
    for (const Case &c : cases) EXPECT_EQ(ServerResults::valid(c.packet), c.valid) << c.label;
}

TEST_F(MatchRecordsClientTest, FetchesFromTheRealServerAndDropsStaleReplies) {
    ServerResults results;
    QSignalSpy completed(&results, &ServerResults::completed), failed(&results, &ServerResults::failed);
    ASSERT_TRUE(results.fetch(server.origin(), &identity));
    ASSERT_TRUE(wait_any({&completed, &failed}));
    ASSERT_EQ(completed.size(), 1) << (failed.isEmpty() ? "" : failed.at(0).at(0).toString().toStdString());
    EXPECT_TRUE(results.current(&identity, server.origin()).isEmpty()) << "a new account has no matches";

    // The status is 200, but the entry claims a win for the losing team, so the content alone
    // turns the fetch into a failure.
    script(200, history({entry({{"team", 1}})}));
    ASSERT_TRUE(results.fetch(scripted_origin(), &identity));
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.last().at(0).toString(), "Sunucu maç geçmişi alınamadı; bağlantını kontrol edip yeniden dene.");
    EXPECT_TRUE(scripted.last_header("content-type").isEmpty()) << "the GET carries no content type";
    EXPECT_EQ(scripted.last_header("x-kovrat-defense"), "1");

    script(200, history({entry()}));
    ASSERT_TRUE(results.fetch(scripted_origin(), &identity));
    // Paused before the event loop runs again, so the reply can only come in afterwards. The count
    // of 1 checked below is still that of the first fetch.
    results.on_paused();
    QTest::qWait(300);
    EXPECT_EQ(completed.size(), 1) << "a paused fetch's reply vanishes";
    EXPECT_TRUE(results.current(&identity, scripted_origin()).isEmpty());
}

TEST_F(MatchRecordsClientTest, ForfeitNoticeShowsALeftMatchLossOnceAndForgetsOtherEndings) {
    MatchReturnNotice notice;
    notice.path = path("settings.cfg");
    const QString lost = QString(32, u'2');
    const QString normal = QString(32, u'3');
    notice.remember(hint(lost));
    // The repeat must cause neither a second notice nor a leftover entry at the end.
    notice.remember(hint(lost));
    notice.remember(hint(normal));
    notice.remember(hint(QString(31, u'4')));          // never resolved: no result id of 32
    notice.remember(hint(QString(32, u'5'), QString(23, u'a')));  // nor with a 23-digit room
    QSignalSpy ready(&notice, &MatchReturnNotice::ready_to_show);
    // Binding already asks for the history; the wait below is for that first fetch, with no tick
    // needed.
    notice.bind(&identity, scripted_origin());
    // The newest resolvable hint is asked first; the server's order decides which is resolved.
    script(200, history({entry({{"id", normal}, {"outcome", "loss"}, {"red", 0}}),
                         entry({{"id", lost}, {"outcome", "loss"}, {"reason", "left_match"}})}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice.history().busy; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ready.isEmpty()) << "a loss on the pitch is forgotten silently";
    // One hint is resolved per fetch. The first reply settled the ordinary loss, which the server
    // lists first, so the left match needs this second one.
    tick(notice);
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(notice.result.value("id"), lost);
    const int asked = int(scripted.requests().size());
    notice.check_now();
    EXPECT_EQ(scripted.requests().size(), asked) << "no fetch while a notice waits";
    notice.acknowledge();
    EXPECT_TRUE(notice.result.isEmpty());

    ConfigDocument config;
    // Reads the file itself, to see that resolved hints are gone from storage too. Of four
    // different hints, the short id and the short room remain.
    ProfileStore::load_cfg(config, notice.path);
    const QVariantList left = config.value("match_recovery", "outcomes").toList();
    EXPECT_EQ(left.size(), 2) << "only the two unresolvable hints stay";
}

TEST_F(MatchRecordsClientTest, AHintTheHistoryNeverShowsStopsBeingAskedFor) {
    MatchReturnNotice notice;
    notice.path = path("settings.cfg");
    notice.remember(hint(QString(32, u'9')));
    script(200, history({entry()}));
    notice.bind(&identity, scripted_origin());
    // The history holds another id, so the hint is never found. The five extra ticks must send no
    // request, which keeps the count at MAX_CHECKS.
    for (int i = 0; i < MatchReturnNotice::MAX_CHECKS + 5; ++i) tick(notice);
    EXPECT_EQ(scripted.requests().size(), MatchReturnNotice::MAX_CHECKS);
    // Binding another server drops the target; the stored hint stays.
    notice.bind(&identity, server.origin());
    EXPECT_TRUE(notice.target.isEmpty());
}

}  // namespace
}  // namespace kovrat
