#include "online/simulated/simulated_transport.h"

#include "core/sim/game_config.h"

namespace kovrat {

SimulatedTransport::SimulatedTransport(QObject *parent)
    : ITransport(parent), rng(static_cast<quint64>(GameConfig::SEED)) {}

NetError SimulatedTransport::send_packet(const QString &target, const QVariantMap &data, bool reliable) {
    if (!endpoints.contains(target)) return NetError::DOES_NOT_EXIST;
    // The loss draw comes first and only for unreliable messages, then the delay draw: the order is part of
    // what makes a seed repeatable.
    if (!reliable && rng.uniform_real(0.0, 1.0) < loss) return NetError::OK;
    const double delay = rng.uniform_real(minimum_latency, maximum_latency);
    // QVariantMap shares its data until written; detaching here keeps a later change by the sender out of
    // the queued copy.
    QVariantMap copy = data;
    copy.detach();
    queue.append(Delivery{target, source, now + delay, copy});
    if (duplication > 0.0 && rng.uniform_real(0.0, 1.0) < duplication) {
        queue.append(Delivery{target, source, now + rng.uniform_real(minimum_latency, maximum_latency), copy});
    }
    return NetError::OK;
}

void SimulatedTransport::advance(double dt) {
    now += dt;
    QList<Delivery> due;
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->at <= now) {
            due.append(std::move(*it));
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
    for (const Delivery &delivery : due) {
        // A callback may unregister endpoints or send more; look the endpoint up at delivery time.
        const auto endpoint = endpoints.constFind(delivery.target);
        if (endpoint != endpoints.cend() && *endpoint) (*endpoint)(delivery.sender, delivery.data);
    }
}

}  // namespace kovrat
