#pragma once

#include <QString>

namespace kovrat {

struct InputCommand;
struct MatchSetup;
class MatchSimulation;

// The one road every match takes through the shell: whoever steps the match stands behind this seam, so the
// match loop, the stadium, the HUD and the match audio never ask which kind of match runs.
//
// - The offline driver (OfflineMatchDriver) owns the simulation and its training bots and steps the match on
//   this device, one step per fixed tick.
// - The online driver (OnlineMatchDriver) stands for the game server's authority: the simulation is the
//   server's match as its snapshots restore it, the command goes up to the server, and the stadium shows the
//   authority's render buffer and the prediction of the local disc.
//
// The main controller's match loop builds exactly one typed InputCommand per tick from the HUD and hands it to
// submit(); everything the loop does differently for a match stepped here (the pause menu freezes it, the
// goal celebration runs out here, the match ends itself and opens its result) follows from steps_here().
//
// A driver is made by the operation that starts a match and handed to MainController::open_game, which keeps
// it until the next match replaces it; stop() is called when the match stops, after which the simulation
// still holds the match's last state (the completion record and the result read it).
class MatchDriver {
public:
    virtual ~MatchDriver() = default;

    // The match as this device knows it: what the stadium, the HUD and the audio read. Owned by the driver and
    // valid for its whole life.
    virtual MatchSimulation &simulation() = 0;
    virtual const MatchSimulation &simulation() const = 0;

    // True when this device steps the match (offline); false when an authority elsewhere does (online).
    virtual bool steps_here() const = 0;

    // Completes the stadium's and HUD's setup with what they show the match from. Offline nothing: the
    // stadium buffers the simulation itself. Online `setup.online` is set and the stadium is given the
    // authority's render buffer and its prediction of `setup.actor`, which must be set before.
    virtual void prepare(MatchSetup &setup) = 0;

    // The local player's command of one fixed tick, for `actor`. Offline it is applied with the bots' own
    // commands and the match steps once; online it goes to the authority. False when it was refused (an
    // invalid command, an actor that is not the local one, a match not accepting input yet); the offline
    // match steps all the same.
    virtual bool submit(const QString &actor, const InputCommand &command) = 0;

    // One fixed tick of a finished match whose goal celebration is still running: offline one step, so the
    // celebration runs out inside the simulation; online nothing, the authority steps it.
    virtual void run_out_celebration() = 0;

    // Once per fixed tick while the match plays, before the command: online the authority's stall rule.
    virtual void update() {}

    // The match stopped: online the authority stops taking snapshots and sending commands.
    virtual void stop() {}
};

}  // namespace kovrat
