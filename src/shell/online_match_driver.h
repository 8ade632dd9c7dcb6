#pragma once

#include "shell/match_driver.h"

#include <QString>
#include <QVariantMap>
#include <memory>

namespace kovrat {

class DedicatedAuthority;
class ITransport;

// A match the game server steps. Behind it stands the server authority: its simulation is the server's match
// as the snapshots restore it (each parsed once on arrival), the local command goes up to the server typed and
// becomes a record only at the wire, and the stadium is given the authority's render buffer and its
// prediction of the local disc, so the disc answers the stick at once while the others are drawn from the
// buffered snapshots.
//
// The online road makes it once the room's view says the match started, connects to authority() what it
// needs of the link (recovery, stall and retry), and hands the driver to MainController::open_game.
class OnlineMatchDriver : public MatchDriver {
public:
    // A server authority on `transport` for `actor`, set up from the started room's `view` (its id, epoch,
    // clock, goal limit, pitch and members). `transport` must stay alive until stop() or the driver's end.
    OnlineMatchDriver(ITransport *transport, const QString &actor, const QVariantMap &view);
    ~OnlineMatchDriver() override;

    MatchSimulation &simulation() override;
    const MatchSimulation &simulation() const override;
    bool steps_here() const override { return false; }
    void prepare(MatchSetup &setup) override;
    // False until the first snapshot of the match came, for any actor but the local one, for an invalid
    // command, while the link is lost and once the match is finished.
    bool submit(const QString &actor, const InputCommand &command) override;
    void run_out_celebration() override {}
    // The authority's stall rule: 3 s without a snapshot reports the link lost.
    void update() override;
    // The authority lets go of the transport; the simulation keeps the match's last state.
    void stop() override;

    DedicatedAuthority &authority() { return *server; }
    const DedicatedAuthority &authority() const { return *server; }

private:
    std::unique_ptr<DedicatedAuthority> server;
};

}  // namespace kovrat
