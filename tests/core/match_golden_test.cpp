#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"

#include "match_script.h"

#include <gtest/gtest.h>


using kovrat::GameConfig;
using kovrat::MatchSimulation;
using kovrat::MatchSnapshot;
using kovrat::Vec2;

namespace {

struct Trace {
    const char *name;
    const char *gameplay;
    Vec2 field;
    double goal_width;
    qint64 size;
    qint64 goal_limit;
    bool practice;
    QStringList hashes;  // the first 16 hex digits of the snapshot digest every 600 ticks
};

// Runs the scripted match and returns the digest prefixes at ticks 600, 1200, ... 3600.
QStringList run(const Trace &trace) {
    MatchSimulation sim;
    sim.gameplay = QString::fromLatin1(trace.gameplay);
    sim.field = trace.field;
    sim.goal_width = trace.goal_width;
    sim.goal_limit = trace.goal_limit;
    sim.practice = trace.practice;
    sim.duration = 50.0;
    kovrat::testing::add_teams(sim, trace.size);
    kovrat::testing::MatchScript script(sim);
    QStringList hashes;
    for (int step = 1; step <= 3600; ++step) {
        script.step();
        if (step % 600 == 0) hashes.append(MatchSnapshot::digest(sim.snapshot()).left(16));
    }
    return hashes;
}

// The simulation pinned bit for bit: scripted matches of several gameplays and team sizes, a digest of the
// canonical snapshot bytes every 600 ticks. The values were computed from a debug (-O0) build; this test also
// runs with the match model compiled at -O2 (kovrat_match_o2_tests). A change here means that matches recorded
// or shared between devices no longer replay alike.
TEST(MatchGoldenTest, ScriptedMatchesReplayBitForBit) {
    const Trace traces[] = {
        {"classic 1v1", "classic", GameConfig::FIELD, 7.0, 1, 5, false,
         {"e2dcdb41e80148c8", "543e2cb0d696fc40", "fb2ee378e9f08f44", "2c46bf62fe4a0aea", "76b5ad7e5c149e52", "dda532c982ee8b4d"}},
        {"classic 5v5 without limit", "classic", GameConfig::FIELD, 7.0, 5, 0, false,
         {"d2a8927550bc930e", "602654adac0d32e8", "0fee1387dad8abb0", "8456b1900e41a110", "55812fb61e4e36ad", "ce9ac60f214619ba"}},
        {"sniper 1v1", "sniper", GameConfig::SNIPER_FIELD, 5.0, 1, 5, false,
         {"776a1230c844e2b4", "0a4c121554b2ac9c", "ca2cf14c2f850abb", "ccf44cb3650e7e1c", "e228b2c8d61c2fab", "475ff97054ca3ad1"}},
        {"turbo 3v3 large", "turbo", Vec2(48, 30), 10.0, 3, 5, false,
         {"1d3acdd546a34d86", "2089e03fe4ae1102", "3a949cfd7e1021b2", "7e978f26eacd6014", "22fca988b524b204", "d65b58d77e02804c"}},
        {"ice 2v2 small", "ice", Vec2(24, 16), 5.0, 2, 5, false,
         {"1bf134c31e365bd3", "1ff68e46c994989c", "17ca20aafce33575", "65eadbdbb041fe04", "ed9881618c09fde6", "ebb700358fa94464"}},
        {"spacebounce 2v2", "spacebounce", GameConfig::FIELD, 7.0, 2, 5, false,
         {"11b0b01b401eeebe", "a3d52ecb153bb8b4", "1c53a8e45222a4a2", "2a19cadd4e04030a", "ac054b8d90310485", "4123e41c5ff872ca"}},
        {"futsal 4v4", "futsal", GameConfig::FUTSAL_FIELD, 4.5, 4, 5, false,
         {"d1e0d3df73d6d2e4", "0c52a0a79954f926", "3ecdbcca43e43c0e", "cabcea415396bb50", "56c13a67fa249e22", "8fb36f21b6108ef1"}},
        {"classic practice 2v2", "classic", GameConfig::FIELD, 7.0, 2, 5, true,
         {"2f8e388d4256609c", "144ea5bbe076a8ee", "5703c81e54f1997b", "c85510163c40527d", "cb1b469dd462afeb", "4090d3b8f93470ff"}},
    };
    for (const Trace &trace : traces) {
        const QStringList hashes = run(trace);
        EXPECT_EQ(hashes, trace.hashes) << trace.name << ": " << hashes.join(QLatin1Char(' ')).toStdString();
    }
}

}  // namespace
