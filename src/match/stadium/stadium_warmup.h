#pragma once

#include "engine/scene/viewport3d.h"

#include <functional>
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
    // The same work one step per idle moment of the event loop (the build, then each camera's picture), so that a
    // screen already shown keeps answering between them; `prepared` is emitted at the end. Before each step
    // `give_way` is asked: when it answers true (a match has started and builds its own stadium), the steps left
    // are dropped and the warm-up completes with what it has. Runs once, like `prepare`.
    void prepare_in_steps(std::function<bool()> give_way = {});

signals:
    void prepared();

private:
    void _build();
    bool _render(bool overview);
    void _finish();
    void _next_step(int step);
    bool stepping = false;
    std::function<bool()> _give_way;
    std::unique_ptr<MatchSimulation> _simulation;
    const RemoteMarket &_market;
};

}  // namespace kovrat
