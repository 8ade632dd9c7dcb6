#include "core/bots/training_bot.h"
#include "core/records/match_labels.h"
#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "core/wire/input_command_codec.h"
#include "match_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace {

using kovrat::EventRules;
using kovrat::EventState;
using kovrat::GameConfig;
using kovrat::MatchLabels;
using kovrat::MatchSimulation;
using kovrat::TrainingBot;
using kovrat::Vec2;
using kovrat::testing::use_required_pitch;

// An offline match of bots only, run the way the match controller runs one: each tick every bot's command
// is fed to the simulation, then the simulation steps once.
struct BotMatch {
    MatchSimulation sim;
    std::vector<std::pair<QString, TrainingBot>> bots;
    std::map<QString, std::vector<bool>> presses;  // the "down" of every command, per bot
    qint64 kicks = 0;
    qint64 refused = 0;
    qint64 last_effect = 0;

    BotMatch(const QString &gameplay, qint64 level, bool adaptive, qint64 per_team) {
        sim.gameplay = gameplay;
        use_required_pitch(sim);
        if (gameplay == QLatin1String("arena")) {
            // Four players, each on his own: teams only matter for the adaptive level, which arena ignores.
            for (int i = 0; i < 4; ++i) add(QStringLiteral("bot%1").arg(i), i % 2, level, adaptive);
            return;
        }
        for (int i = 0; i < per_team * 2; ++i) {
            add(QStringLiteral("bot%1").arg(i), i % 2, level, adaptive);
        }
    }

    void add(const QString &id, qint64 team, qint64 level, bool adaptive) {
        sim.add_player(id, team);
        bots.emplace_back(id, TrainingBot(level, adaptive));
    }

    void tick(const std::function<void(const QString &, const QVariantMap &)> &observe = {}) {
        const qint64 sequence = sim.tick + 1;
        for (auto &[id, bot] : bots) {
            const QVariantMap command = bot.command(sim, id, sequence);
            if (observe) observe(id, command);
            presses[id].push_back(command.value("down").toBool());
            if (!command.isEmpty() && !sim.command(id, command)) ++refused;
        }
        sim.step();
        for (const kovrat::EffectEvent &effect : sim.effects) {
            if (effect.sequence > last_effect) {
                last_effect = effect.sequence;
                if (effect.kind == kovrat::EffectKind::KICK) ++kicks;
            }
        }
    }

    // Plays until the match has finished and its last stoppage has run out; false when the cap is hit first.
    bool play(qint64 cap) {
        while (sim.tick < cap) {
            const qint64 before = sim.tick;
            tick();
            if (sim.finished && sim.tick == before) return true;
        }
        return false;
    }
};

// Sizes follow the rooms the variants allow: the duels are 1v1, split at most 3v3, arena four players.
qint64 team_size(const QString &gameplay) {
    if (gameplay == QLatin1String("sniper") || gameplay == QLatin1String("penalty")) return 1;
    return 2;
}

void expect_no_consecutive_presses(const BotMatch &match) {
    for (const auto &[id, downs] : match.presses) {
        for (size_t i = 1; i < downs.size(); ++i) {
            if (downs[i] && downs[i - 1]) {
                ADD_FAILURE() << id.toStdString() << " pressed on ticks " << i - 1 << " and " << i;
                return;
            }
        }
    }
}

std::vector<std::string> gameplays() {
    std::vector<std::string> ids;
    for (const QString &id : GameConfig::GAMEPLAY_MODES) ids.push_back(id.toStdString());
    return ids;
}

class EveryGameplayAndLevel : public ::testing::TestWithParam<std::tuple<std::string, qint64>> {};

TEST_P(EveryGameplayAndLevel, HeadlessBotMatchFinishes) {
    const auto &[name, level] = GetParam();
    const QString gameplay = QString::fromStdString(name);
    BotMatch match(gameplay, level, false, team_size(gameplay));
    // 180 s of play plus every possible pause fits comfortably in this many ticks.
    ASSERT_TRUE(match.play(40000)) << "tick " << match.sim.tick << " score " << match.sim.score[0] << ":"
                                   << match.sim.score[1];
    EXPECT_TRUE(match.sim.finished);
    EXPECT_EQ(match.refused, 0);
    EXPECT_GT(match.kicks, 0);
    expect_no_consecutive_presses(match);
}

std::string param_name(const ::testing::TestParamInfo<std::tuple<std::string, qint64>> &info) {
    return std::get<0>(info.param) + "_" + MatchLabels::BOT_LABELS[std::get<1>(info.param)].toStdString();
}

INSTANTIATE_TEST_SUITE_P(TrainingBotMatch, EveryGameplayAndLevel,
                         ::testing::Combine(::testing::ValuesIn(gameplays()),
                                            ::testing::Values(0, 1, 2, 3)),
                         param_name);

TEST(TrainingBotMatchTest, AdaptiveBotsFinishAndNeverPressTwiceInARow) {
    for (const QString gameplay : {"classic", "power", "split"}) {
        SCOPED_TRACE(gameplay.toStdString());
        BotMatch match(gameplay, 1, true, 3);
        ASSERT_TRUE(match.play(40000));
        EXPECT_EQ(match.refused, 0);
        EXPECT_GT(match.kicks, 20);
        expect_no_consecutive_presses(match);
    }
}

TEST(TrainingBotMatchTest, PressesCarryTheNextKickSerial) {
    BotMatch match("classic", 3, false, 2);
    qint64 presses = 0;
    for (int i = 0; i < 3000; ++i) {
        match.tick([&](const QString &id, const QVariantMap &command) {
            const qint64 serial = match.sim.players.find(id)->charge.serial;
            const bool down = command.value("down").toBool();
            presses += down ? 1 : 0;
            EXPECT_EQ(command.value("kick").toLongLong(), serial + (down ? 1 : 0));
        });
    }
    EXPECT_GT(presses, 10);
}

TEST(TrainingBotMatchTest, BotsBuiltAlikeGiveIdenticalCommands) {
    for (const QString gameplay : {"classic", "split", "arena", "dodgeball"}) {
        SCOPED_TRACE(gameplay.toStdString());
        BotMatch match(gameplay, 2, true, 2);
        std::map<QString, TrainingBot> twins;
        for (const auto &[id, bot] : match.bots) twins.emplace(id, TrainingBot(2, true));
        for (int i = 0; i < 4000 && !match.sim.finished; ++i) {
            match.tick([&](const QString &id, const QVariantMap &command) {
                ASSERT_EQ(twins.at(id).command(match.sim, id, match.sim.tick + 1), command) << "tick " << match.sim.tick;
            });
        }
    }
}

// The controller feeds the bots' commands typed; every one must be what the record road would have handed
// the simulation: the record decoded, field for field, and nothing where the record is empty.
TEST(TrainingBotMatchTest, TypedCommandIsTheDecodedRecord) {
    for (const QString gameplay : {"classic", "split", "arena", "dodgeball", "penalty", "power", "spacebounce"}) {
        SCOPED_TRACE(gameplay.toStdString());
        BotMatch match(gameplay, 3, true, team_size(gameplay));
        std::map<QString, TrainingBot> twins;
        for (const auto &[id, bot] : match.bots) twins.emplace(id, TrainingBot(3, true));
        qint64 typed = 0;
        for (int i = 0; i < 3000 && !match.sim.finished; ++i) {
            match.tick([&](const QString &id, const QVariantMap &command) {
                const std::optional<kovrat::InputCommand> input = twins.at(id).input(match.sim, id, match.sim.tick + 1);
                const std::optional<kovrat::InputCommand> decoded =
                    command.isEmpty() ? std::nullopt : kovrat::InputCommandCodec::decode(command);
                ASSERT_EQ(input.has_value(), decoded.has_value()) << "tick " << match.sim.tick;
                if (!input) return;
                ++typed;
                EXPECT_EQ(input->seq, decoded->seq);
                EXPECT_EQ(input->move, decoded->move);
                EXPECT_EQ(input->yaw, decoded->yaw);
                EXPECT_EQ(input->down, decoded->down);
                EXPECT_EQ(input->kick, decoded->kick);
                EXPECT_EQ(input->skill, decoded->skill);
            });
        }
        EXPECT_GT(typed, 0);
    }
}

TEST(TrainingBotMatchTest, TypedCommandIsNothingWhereTheRecordWouldBeRefused) {
    BotMatch match("classic", 3, false, 1);
    match.tick();
    // A ball somewhere no number describes, and a fresh decision: the bot's stick and facing come out not
    // finite.
    match.sim.ball = Vec2(std::numeric_limits<float>::quiet_NaN(), 0.0f);
    match.bots[0].second.last_decision = -1000;
    TrainingBot twin = match.bots[0].second;
    const QVariantMap record = match.bots[0].second.command(match.sim, "bot0", match.sim.tick + 1);
    ASSERT_FALSE(record.isEmpty());
    EXPECT_FALSE(kovrat::InputCommandCodec::decode(record).has_value());
    EXPECT_FALSE(twin.input(match.sim, "bot0", match.sim.tick + 1).has_value());
}

TEST(TrainingBotMatchTest, ReplayedMatchesEndAlike) {
    BotMatch first("turbo", 3, true, 2);
    BotMatch second("turbo", 3, true, 2);
    ASSERT_TRUE(first.play(40000));
    ASSERT_TRUE(second.play(40000));
    EXPECT_EQ(first.sim.tick, second.sim.tick);
    EXPECT_EQ(first.sim.score, second.sim.score);
    EXPECT_EQ(first.sim.ball, second.sim.ball);
    EXPECT_EQ(first.kicks, second.kicks);
}

TEST(TrainingBotMatchTest, KnockedOutBotsCommandIsRefused) {
    BotMatch match("dodgeball", 3, false, 2);
    match.tick();
    ASSERT_FALSE(match.sim.event_state.empty());
    // Knock one bot out the way a dodgeball hit does.
    QVariantList out = match.sim.event_state.value("out").toList();
    out.append(QStringLiteral("bot1"));
    match.sim.event_state.insert("out", out);
    ASSERT_FALSE(EventRules::active(match.sim, "bot1"));

    TrainingBot &bot = match.bots[1].second;
    const QVariantMap command = bot.command(match.sim, "bot1", match.sim.tick + 1);
    EXPECT_TRUE(command.isEmpty());
    EXPECT_FALSE(match.sim.command("bot1", command));
    // Whatever it would have sent, the simulation refuses it too.
    EXPECT_FALSE(match.sim.command("bot1", kovrat::InputCommand::make(match.sim.tick + 1, Vec2(1.0f, 0.0f), 0.0, true, 1)));

    // The rest play on; a real knock-out in a played round also silences the victim.
    for (int i = 0; i < 20000 && !match.sim.finished; ++i) {
        match.tick([&](const QString &id, const QVariantMap &sent) {
            if (!EventRules::active(match.sim, id)) {
                EXPECT_TRUE(sent.isEmpty());
            }
        });
    }
    EXPECT_EQ(match.refused, 0);
}

}  // namespace
