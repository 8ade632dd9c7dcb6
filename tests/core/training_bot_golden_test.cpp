/*
 * Plays short bot-only matches and compares a SHA-256 digest of each with a stored value. In a
 * tick each bot is asked for a command, the command is folded into the hash and given to the
 * simulation, and then the simulation steps once. The last snapshot goes in at the end. The bots
 * share one ball forecast, and their order in the list is part of the result, because a later bot
 * decides after the earlier commands were handed over.
 */
#include "core/bots/ball_forecast.h"
#include "core/bots/training_bot.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"
#include "match_script.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using kovrat::InputCommand;
using kovrat::MatchSimulation;
using kovrat::TrainingBot;

struct BotGolden {
    const char *gameplay;
    int players;
    qint64 level;
    bool adaptive;
    const char *digest;  // first 16 hex digits of the hash over every command and the last snapshot
};

// googletest finds this overload through the argument's type and uses it to name a failing row.
void PrintTo(const BotGolden &golden, std::ostream *out) { *out << golden.gameplay << " level " << golden.level; }

// Every bot's command of every tick, field by field, then the digest of the last snapshot.
void fold(QCryptographicHash &hash, const QString &id, const std::optional<InputCommand> &command) {
    // The id goes in before the check for a missing command, so the hash also tells which bot sent
    // nothing.
    hash.addData(id.toUtf8());
    if (!command) {
        hash.addData(QByteArrayView("-"));
        return;
    }
    // Hashes the raw bytes of a value, so a change in the last bit of a float counts, and so does
    // a change of a field's type or width.
    const auto add = [&hash](const auto &value) {
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&value), sizeof value));
    };
    add(command->seq);
    add(command->move.x);
    add(command->move.y);
    add(command->yaw);
    add(command->down);
    add(command->kick.value_or(-1));
    add(command->skill.value_or(-1));
}

class BotGoldenTest : public testing::TestWithParam<BotGolden> {};

// The bots decide the same as when these digests were taken: a role, a plan, a forecast or a press that came
// out otherwise changes a command and every tick after it.
TEST_P(BotGoldenTest, BotMatchIsBitForBit) {
    const BotGolden golden = GetParam();
    MatchSimulation sim;
    sim.gameplay = QString::fromUtf8(golden.gameplay);
    kovrat::testing::use_required_pitch(sim);
    std::vector<std::pair<QString, TrainingBot>> bots;
    for (int i = 0; i < golden.players; ++i) {
        const QString id = QStringLiteral("bot%1").arg(i);
        sim.add_player(id, i % 2);
        bots.emplace_back(id, TrainingBot(golden.level, golden.adaptive));
    }
    // One forecast for the whole team, as the match's driver holds it.
    kovrat::BallForecast team;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Stops after 1500 steps, or earlier once the match is finished and its celebration has run
    // out.
    for (int i = 0; i < 1500 && !(sim.finished && sim.celebration <= 0.0); ++i) {
        // Taken once before the loop, so the bots of a tick share one sequence number.
        const qint64 sequence = sim.tick + 1;
        for (auto &[id, bot] : bots) {
            const QVariantMap record = bot.command(sim, id, sequence, team);
            // An empty record becomes no command at all, which fold() marks with a dash instead of
            // hashing zeros.
            fold(hash, id, record.isEmpty() ? std::nullopt
                                            : std::optional<InputCommand>(InputCommand{
                                                  record.value("seq").toLongLong(),
                                                  record.value("move").value<kovrat::Vec2>(),
                                                  record.value("yaw").toDouble(), record.value("down").toBool(),
                                                  record.value("kick").toLongLong(),
                                                  record.contains("skill")
                                                      ? std::optional<qint64>(record.value("skill").toLongLong())
                                                      : std::nullopt}));
            if (!record.isEmpty()) sim.command(id, record);
        }
        sim.step();
    }
    hash.addData(kovrat::MatchSnapshot::digest(sim.snapshot()).toLatin1());
    const QString digest = QString::fromLatin1(hash.result().toHex().left(16));
    // Prints the row in the form the table below uses; the comparison still runs afterwards.
    if (qEnvironmentVariableIsSet("KOVRAT_PRINT_GOLDEN")) {
        std::printf("BotGolden{\"%s\", %d, %lld, %s, \"%s\"},\n", golden.gameplay, golden.players,
                    static_cast<long long>(golden.level), golden.adaptive ? "true" : "false", qPrintable(digest));
    }
    EXPECT_EQ(digest.toStdString(), golden.digest);
}

INSTANTIATE_TEST_SUITE_P(
    Gameplays, BotGoldenTest,
    testing::Values(
        BotGolden{"classic", 10, 3, false, "f4a94291656e8457"},
        BotGolden{"classic", 6, 1, true, "fa17aae7a1f1ff9f"},
        BotGolden{"futsal", 6, 2, false, "a7b2b711c438b915"},
        BotGolden{"sniper", 2, 3, false, "7767c5bec924ef09"},
        BotGolden{"turbo", 4, 3, true, "63fa772a9c4723ca"},
        BotGolden{"ice", 4, 0, false, "3b39245c80575fbb"},
        BotGolden{"dodgeball", 4, 3, false, "63e66e36d18a33a5"},
        BotGolden{"spacebounce", 6, 3, false, "4f067f36d362a4d4"},
        BotGolden{"penalty", 2, 3, false, "be845c396019f062"},
        BotGolden{"arena", 4, 3, false, "4e4d05e8f6945005"},
        BotGolden{"power", 4, 3, false, "056ada633492b23a"},
        BotGolden{"split", 6, 3, false, "e4d22d2afddcbbd4"}));

}  // namespace
