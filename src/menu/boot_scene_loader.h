#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

namespace kovrat {

class RemoteMarket;

// What the boot screen needs of the main scene, filled by the application shell: a background load with a
// progress fraction, the stadium warm-up, and the instantiation that hands control over. The boot screen only
// polls and calls these from the main thread.
//
// The shell's side of the boot: make a BootLoading(market, loader) the window's first page, connect the application
// notices (paused, resumed, focus lost) to its slots and call begin(); instantiate() puts the main scene in its
// place, and the boot screen then frees itself.
class BootSceneLoader {
public:
    enum class LoadStatus { IN_PROGRESS, LOADED, FAILED };

    // What the main scene receives at the hand-over.
    struct HandOver {
        bool market_entry_checked = true;  // the boot screen already ran the market update
        bool online_allowed = true;        // false when the boot went the offline road (no network, no verified version)
        QObject *warmup = nullptr;         // the warmed-up stadium, to live on under the main scene
    };

    virtual ~BootSceneLoader() = default;

    // Starts the background load; false when it is refused.
    virtual bool request() = 0;
    // Called once per frame while loading; `fraction` is 0 to 1. A failed or empty load reports FAILED.
    virtual LoadStatus poll(double &fraction) = 0;
    // The off-screen stadium warm-up object over `market`, created as a child of `parent` and named
    // "StadiumWarmup": by default the match screen's StadiumWarmup.
    virtual QObject *create_warmup(const RemoteMarket &market, QObject *parent);
    // Builds and renders the warm-up once, after the main scene is shown; `done` receives whether an image was
    // read back. By default it runs StadiumWarmup::prepare_in_steps (which renders nothing on a headless display).
    virtual void prepare_warmup(QObject *warmup, std::function<void(bool rendered)> done);
    // Instantiates the main scene, shows it as the current scene and gives it the hand-over (the warm-up object,
    // not yet prepared, moves under it). Null when instantiation yields nothing.
    virtual QWidget *instantiate(const HandOver &hand_over) = 0;
};

}  // namespace kovrat
