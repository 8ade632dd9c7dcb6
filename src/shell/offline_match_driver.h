#pragma once

#include "core/bots/ball_forecast.h"
#include "core/bots/training_bot.h"
#include "shell/match_driver.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace kovrat {

// A match stepped on this device: the controller's simulation with the training bots that play beside the
// local player. Each tick the player's command goes in first, then every bot's own command in the order the
// bots were added, then the simulation steps once. Commands go in typed: none of them becomes a record.
class OfflineMatchDriver : public MatchDriver {
public:
    using Bots = std::vector<std::pair<QString, TrainingBot>>;

    // Takes `match` (which must not be null), already holding its players.
    explicit OfflineMatchDriver(std::unique_ptr<MatchSimulation> match);
    ~OfflineMatchDriver() override;

    MatchSimulation &simulation() override { return *sim; }
    const MatchSimulation &simulation() const override { return *sim; }
    bool steps_here() const override { return true; }
    void prepare(MatchSetup &setup) override;
    bool submit(const QString &actor, const InputCommand &command) override;
    void run_out_celebration() override;

    // Adds a bot for `actor`, a player the simulation already holds.
    void add_bot(const QString &actor, const TrainingBot &bot);
    // The bots in the order they play.
    const Bots &bots() const { return training_bots; }
    // Gives every bot the level `level` and makes it decide afresh on the next tick (after the match's
    // settings were changed).
    void retune_bots(qint64 level);

private:
    std::unique_ptr<MatchSimulation> sim;
    Bots training_bots;
    BallForecast bot_forecast;  // the bots' one forecast of the ball
};

}  // namespace kovrat
