/*
 * Forwards the match driver's calls to one owned DedicatedAuthority, which holds the simulation,
 * the render buffer and the prediction.
 */
#include "shell/online_match_driver.h"

#include "core/sim/input_command.h"
#include "online/server/dedicated_authority.h"
#include "shell/match_parts.h"

namespace kovrat {

OnlineMatchDriver::OnlineMatchDriver(ITransport *transport, const QString &actor, const QVariantMap &view)
    : server(std::make_unique<DedicatedAuthority>()) {
    server->setup(transport, actor, view);
}

OnlineMatchDriver::~OnlineMatchDriver() = default;

// Dereferences without a check, so the authority must hold a simulation whenever this is called.
MatchSimulation &OnlineMatchDriver::simulation() { return *server->simulation; }
const MatchSimulation &OnlineMatchDriver::simulation() const { return *server->simulation; }

void OnlineMatchDriver::prepare(MatchSetup &setup) {
    // The setup only borrows these pointers; they must not be used once this driver is destroyed.
    setup.sim = server->simulation.get();
    setup.online = true;
    setup.interpolation = &server->render_buffer;
    setup.prediction = &server->prediction;
}

bool OnlineMatchDriver::submit(const QString &actor, const InputCommand &command) {
    return server->submit_input(actor, command);
}

void OnlineMatchDriver::update() { server->update(); }

void OnlineMatchDriver::stop() { server->detach(); }

}  // namespace kovrat
