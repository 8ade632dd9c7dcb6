#include "server/net/socket_poller.h"

#include "core/base/monotonic_clock.h"

#include <gtest/gtest.h>

#include <QTest>

#include <array>
#include <map>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kovrat::server {
namespace {

// Connected pairs of local stream sockets: the poller watches one end, the test writes or hangs up the other.
struct Pairs {
    std::vector<std::array<int, 2>> ends;
    explicit Pairs(int count) {
        for (int i = 0; i < count; ++i) {
            std::array<int, 2> pair{-1, -1};
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair.data()), 0);
            ends.push_back(pair);
        }
    }
    ~Pairs() {
        for (const auto &pair : ends) {
            for (int end : pair) {
                if (end >= 0) ::close(end);
            }
        }
    }
};

TEST(SocketPoller, EveryReadyDescriptorIsServedOverTurnsAndOneEndedMeanwhileIsNot) {
    // More ready at once than a turn serves: the rest come in the following turns, none left behind. The first
    // one served ends another that is ready too; that one must not be called after its removal.
    constexpr int COUNT = SocketPoller::MAX_EVENTS_PER_TURN + 44;  // within a default descriptor limit
    SocketPoller poller;
    ASSERT_TRUE(poller.valid());
    Pairs pairs(COUNT);
    std::vector<std::uint64_t> ids(COUNT);
    std::vector<int> served(COUNT, 0);
    int ender = -1;
    int ended = -1;
    for (int i = 0; i < COUNT; ++i) {
        const int mine = pairs.ends[std::size_t(i)][0];
        ids[std::size_t(i)] = poller.add(mine, [&, i, mine](bool readable, bool) {
            served[std::size_t(i)] += 1;
            char byte = 0;
            if (readable) (void)::recv(mine, &byte, 1, 0);
            if (ender < 0) {
                ender = i;
                ended = i + 1 < COUNT ? i + 1 : i - 1;  // most likely in the same batch
                poller.remove(ids[std::size_t(ended)]);
            }
        });
        poller.watch(ids[std::size_t(i)], true, false);
        ASSERT_EQ(::send(pairs.ends[std::size_t(i)][1], "x", 1, 0), 1);
    }
    const bool all = QTest::qWaitFor([&] {
        for (int i = 0; i < COUNT; ++i) {
            if (i != ended && served[std::size_t(i)] == 0) return false;
        }
        return ender >= 0;
    }, 5000);
    ASSERT_TRUE(all) << "every ready descriptor was served";
    QTest::qWait(20);
    for (int i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(served[std::size_t(i)], i == ended ? 0 : 1) << "each once: what it had was read";
    }
}

TEST(SocketPoller, ADescriptorWantingNothingIsNotReportedEvenWhenItsPeerHangsUp) {
    // A socket a match thread reads: the loop wants nothing of it, and its peer may hang up meanwhile. The loop
    // hears nothing until reading is wanted again, and then finds the hang-up as something to read.
    SocketPoller poller;
    Pairs pairs(1);
    int readable_calls = 0;
    int writable_calls = 0;
    const std::uint64_t id = poller.add(pairs.ends[0][0], [&](bool readable, bool writable) {
        readable_calls += readable ? 1 : 0;
        writable_calls += writable ? 1 : 0;
    });
    poller.watch(id, true, false);
    poller.watch(id, false, false);
    ASSERT_EQ(::send(pairs.ends[0][1], "x", 1, 0), 1);
    ::shutdown(pairs.ends[0][1], SHUT_RDWR);
    ::shutdown(pairs.ends[0][0], SHUT_WR);
    QTest::qWait(50);
    EXPECT_EQ(readable_calls + writable_calls, 0) << "nothing wanted, nothing reported";
    poller.watch(id, true, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readable_calls > 0; }, 2000)) << "read again once wanted";
    EXPECT_EQ(writable_calls, 0) << "writing was not wanted";
    poller.remove(id);
    const int after = readable_calls;
    QTest::qWait(50);
    EXPECT_EQ(readable_calls, after) << "a removed descriptor is not reported";
}

// Deadlines: one the poller keeps fires once, at its time; one cleared, moved on or whose descriptor is removed
// does not fire at its old time; a call that removes its own descriptor or sets a deadline for another is safe.
TEST(SocketPoller, EachDeadlineFiresOnceAtItsTimeUnlessClearedMovedOrRemoved) {
    SocketPoller poller;
    ASSERT_TRUE(poller.valid());
    Pairs pairs(6);
    std::vector<std::uint64_t> ids;
    for (const auto &pair : pairs.ends) ids.push_back(poller.add(pair[0], [](bool, bool) {}));
    std::map<int, std::vector<qint64>> fired;  // by descriptor's index: when, from the start
    const qint64 start = MonotonicClock::msec();
    const auto note = [&](int index) { return [&, index] { fired[index].push_back(MonotonicClock::msec() - start); }; };
    poller.expire_at(ids[0], start + 60, note(0));   // kept
    poller.expire_at(ids[1], start + 30, note(1));   // cleared
    poller.clear_deadline(ids[1]);
    poller.expire_at(ids[2], start + 30, note(2));   // moved on to 150
    poller.expire_at(ids[2], start + 150, note(2));
    poller.expire_at(ids[3], start + 30, note(3));   // its descriptor removed
    poller.remove(ids[3]);
    // Removes its own descriptor and sets the next one's deadline, which then fires too.
    poller.expire_at(ids[4], start + 90, [&] {
        note(4)();
        poller.remove(ids[4]);
        poller.expire_at(ids[5], MonotonicClock::msec() + 20, note(5));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.count(2) && fired.count(5); }, 5000));
    QTest::qWait(80);  // nothing more comes
    ASSERT_EQ(fired[0].size(), 1u);
    EXPECT_GE(fired[0].front(), 60);
    EXPECT_FALSE(fired.count(1)) << "cleared";
    ASSERT_EQ(fired[2].size(), 1u) << "moved: once, at the later time";
    EXPECT_GE(fired[2].front(), 150);
    EXPECT_FALSE(fired.count(3)) << "removed";
    EXPECT_EQ(fired[4].size(), 1u);
    EXPECT_EQ(fired[5].size(), 1u);
}

}  // namespace
}  // namespace kovrat::server
