#pragma once

#include "core/base/seeded_random.h"
#include "online/net/i_transport.h"

#include <QList>
#include <QMap>

#include <functional>

namespace kovrat {

// An in-memory transport between registered endpoints, for running the online logic without a network. Each
// message is delayed by a uniform draw between the two latencies and, when unreliable, dropped with
// probability `loss`; time moves only through advance(), so one seed and one sequence of calls give one run.
// Deliveries go straight to the endpoint callbacks; no signal is emitted.
class SimulatedTransport : public ITransport {
    Q_OBJECT

public:
    using Endpoint = std::function<void(const QString &sender, const QVariantMap &data)>;
    struct Delivery {
        QString target;
        QString sender;
        double at = 0.0;
        QVariantMap data;
    };

    explicit SimulatedTransport(QObject *parent = nullptr);

    QMap<QString, Endpoint> endpoints;
    QList<Delivery> queue;  // in send order
    SeededRandom rng;
    double now = 0.0;
    double loss = 0.2;
    double minimum_latency = 0.03;
    double maximum_latency = 0.15;
    // Probability that a delivered message arrives a second time with its own delay; 0 leaves the draws of
    // a run exactly as without duplication.
    double duplication = 0.0;
    QString source = QStringLiteral("fixture");

    NetError send_packet(const QString &target, const QVariantMap &data, bool reliable = false) override;
    void advance(double dt);
};

}  // namespace kovrat
