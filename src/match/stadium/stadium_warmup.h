#pragma once

#include "engine/scene/viewport3d.h"

#include <memory>

namespace kovrat {

class MatchSimulation;
class RemoteMarket;
class Stadium;

// Builds and draws one sample stadium off screen at start-up, so that the first match does not pay for the
// first build and the first compilation of its shaders. The boot screen keeps the node, inactive, afterwards.
class StadiumWarmup : public Viewport3D {
    Q_OBJECT

public:
    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 360;

    // Builds its sample stadium over `market` (which must outlive it).
    explicit StadiumWarmup(const RemoteMarket &market);
    ~StadiumWarmup() override;

    bool complete = false;
    bool rendered = false;
    double build_ms = 0.0;
    double render_ms = 0.0;
    Stadium *stadium = nullptr;

    // Builds the sample match and stadium, renders it from the player camera and from the overview (unless the
    // display is headless), reads the picture back, stops all processing inside and logs the result. Runs once;
    // a later call returns at once.
    void prepare();

signals:
    void prepared();

private:
    bool _render_both();
    std::unique_ptr<MatchSimulation> _simulation;
    const RemoteMarket &_market;
};

}  // namespace kovrat
