/*
 * Runs a match in this process: submit() feeds one tick's commands to the owned simulation and
 * advances it, and prepare() lends that same simulation to the match setup.
 */
#include "shell/offline_match_driver.h"

#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "shell/match_parts.h"

namespace kovrat {

OfflineMatchDriver::OfflineMatchDriver(std::unique_ptr<MatchSimulation> match) : sim(std::move(match)) {}

OfflineMatchDriver::~OfflineMatchDriver() = default;

void OfflineMatchDriver::prepare(MatchSetup &setup) {
    setup.sim = sim.get();
    setup.online = false;
    // Both stay null because the setup reads a simulation that is stepped right here.
    setup.interpolation = nullptr;
    setup.prediction = nullptr;
}

bool OfflineMatchDriver::submit(const QString &actor, const InputCommand &command) {
    // The touch controls' command goes in under the limits a command record is read with.
    const bool taken = command.valid();
    if (taken) {
        sim->apply(actor, command);
    }
    for (auto &[id, bot] : training_bots) {
        // Bots are asked under the player's command.seq, and one that returns no command has
        // nothing applied this tick.
        if (const std::optional<InputCommand> bot_input = bot.input(*sim, id, command.seq, bot_forecast)) {
            sim->apply(id, *bot_input);
        }
    }
    // The step runs even when the player's command was refused, so an invalid command costs the
    // player's input but not the tick.
    sim->step();
    return taken;
}

void OfflineMatchDriver::run_out_celebration() { sim->step(); }

void OfflineMatchDriver::add_bot(const QString &actor, const TrainingBot &bot) {
    training_bots.emplace_back(actor, bot);
}

void OfflineMatchDriver::retune_bots(qint64 level) {
    for (auto &[id, bot] : training_bots) {
        bot.difficulty = level;
        bot.last_decision = -1000;
    }
}

}  // namespace kovrat
