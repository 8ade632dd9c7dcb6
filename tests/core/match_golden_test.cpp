#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"

#include "golden_digest.h"
#include "match_script.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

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
    QStringList hashes;  // the running digest every 600 ticks (GoldenDigest)
};

// Runs the scripted match and returns the running digest at ticks 600, 1200, ... 3600.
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
    kovrat::testing::GoldenDigest digest;
    QStringList hashes;
    for (int step = 1; step <= 3600; ++step) {
        script.step();
        digest.fold(sim);
        if (step % 600 == 0) hashes.append(digest.checkpoint());
    }
    return hashes;
}

// The simulation pinned bit for bit: scripted matches of several gameplays and team sizes, the running digest
// of every tick's canonical snapshot compared every 600 ticks. The values were computed from a debug (-O0)
// build; this test also runs with the match model compiled at -O2 (kovrat_match_o2_tests) and with clang. A
// change here means that matches recorded or shared between devices no longer replay alike. After a deliberate
// change, KOVRAT_PRINT_GOLDEN=1 prints the new rows.
class MatchGoldenTest : public testing::TestWithParam<Trace> {};

// Test names show the trace, not the bytes of the record.
void PrintTo(const Trace &trace, std::ostream *out) { *out << trace.name; }

TEST_P(MatchGoldenTest, ScriptedMatchReplaysBitForBit) {
    const Trace &trace = GetParam();
    const QStringList hashes = run(trace);
    if (qEnvironmentVariableIsSet("KOVRAT_PRINT_GOLDEN")) {
        std::printf("%s: {\"%s\"}\n", trace.name, qPrintable(hashes.join(QStringLiteral("\", \""))));
    }
    EXPECT_EQ(hashes, trace.hashes) << trace.name << ": " << hashes.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Traces, MatchGoldenTest,
    testing::Values(
        Trace{"classic 1v1", "classic", GameConfig::FIELD, 7.0, 1, 5, false,
         {"458a1be9366ba813", "07ee6fd63e3a5677", "edac974b9e4785aa", "cf9247224529846d", "b89dd374b290278b", "848454cedc2c7b18"}},
        Trace{"classic 5v5 without limit", "classic", GameConfig::FIELD, 7.0, 5, 0, false,
         {"de4bddce4f0e007f", "88d549e8344c58ec", "80337775f5f22181", "71ab378082fee3bd", "85e09ce5983f1cba", "c590b3c4c2840d3b"}},
        Trace{"sniper 1v1", "sniper", GameConfig::SNIPER_FIELD, 5.0, 1, 5, false,
         {"725c0a7fcb918170", "26fbce124b9be148", "9a4c2d57e72dd0d2", "d3239252cf69a3b5", "51dabad54e04cc4f", "8a9ae6817f3b49f3"}},
        Trace{"turbo 3v3 large", "turbo", Vec2(48, 30), 10.0, 3, 5, false,
         {"bfd310b806ada251", "03cfdf61be356cb4", "92bfaf9e879c4bec", "9a4ead5210e5a1a3", "156a0d2a128b4d50", "b2977145aa02cbf5"}},
        Trace{"ice 2v2 small", "ice", Vec2(24, 16), 5.0, 2, 5, false,
         {"1e7fbb3ef11e4a66", "a3e224cd8c454f9f", "a4058ad9155f5ed4", "35aeb3051b90367a", "21e70d7a938421ca", "cacead3211622635"}},
        Trace{"spacebounce 2v2", "spacebounce", GameConfig::FIELD, 7.0, 2, 5, false,
         {"930ec5ba2f08e3ad", "b955e8c02e12954c", "a3738cac3bec8e29", "137ec7a9ab440dcc", "20b29e0ccb504985", "5a265270f323bef3"}},
        Trace{"futsal 4v4", "futsal", GameConfig::FUTSAL_FIELD, 4.5, 4, 5, false,
         {"abdb92a194fad9d9", "95fc87556cc80e48", "5a226a62d32b2023", "463cadf2b3d59ee8", "8344d68c0793c0d1", "61c5ccc50827f504"}},
        Trace{"classic practice 2v2", "classic", GameConfig::FIELD, 7.0, 2, 5, true,
         {"d4dab03417aaf67b", "c2891cfdad483212", "abcdadf47d198f5c", "819aefd335dbda2b", "09ca13154e10b4a2", "15b845ea3e84c8ef"}}),
    [](const testing::TestParamInfo<Trace> &info) {
        std::string name = info.param.name;
        for (char &c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

}  // namespace
