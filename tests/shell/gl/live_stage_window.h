#pragma once

#include "core/catalog/remote_market.h"
#include "core/sim/match_simulation.h"
#include "engine/loop/frame_loop.h"
#include "shell/live_match_parts.h"
#include "shell/match_stage.h"

#include <QSize>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace kovrat::testing {

// A shown window with the program's live match parts over it and a two-player match (ana against bora) for the
// stages they make, seen by ana. Small sizes keep the software rasteriser quick.
struct LiveStageWindow {
    explicit LiveStageWindow(QSize size) : layout(new QVBoxLayout(&window)) {
        window.resize(size);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
        sim.add_player(QStringLiteral("ana"), 0);
        sim.add_player(QStringLiteral("bora"), 1);
        setup.sim = &sim;
        setup.actor = QStringLiteral("ana");
    }

    FrameLoop loop;
    RemoteMarket market;
    QWidget window;
    QVBoxLayout *layout;
    bool exposed = false;
    MatchSimulation sim;
    LiveMatchParts parts{market, nullptr, &window};
    MatchSetup setup;
};

}  // namespace kovrat::testing
