#pragma once

#include "menu/boot_scene_loader.h"

#include <QPointer>
#include <QStringList>
#include <functional>

class QStackedLayout;

namespace kovrat {

class MainController;

// The main scene as the boot screen loads it: there is nothing to stream in the background (the program's
// content is compiled in), so loading completes at once; the warm-up draws a sample stadium off screen; and the
// hand-over makes the main controller, puts it in the program's window in place of the boot screen and starts it.
class ShellSceneLoader : public BootSceneLoader {
public:
    using ControllerFactory = std::function<MainController *()>;

    // `window` holds the boot screen and then the controller; `arguments` are the program's.
    ShellSceneLoader(QWidget *window, QStackedLayout *pages, ControllerFactory factory, QStringList arguments);

    bool request() override;
    LoadStatus poll(double &fraction) override;
    QObject *create_warmup(const RemoteMarket &market, QObject *parent) override;
    void prepare_warmup(QObject *warmup, std::function<void(bool rendered)> done) override;
    QWidget *instantiate(const HandOver &hand_over) override;

    MainController *controller() const { return made; }

private:
    QPointer<QWidget> window;
    QStackedLayout *pages = nullptr;
    ControllerFactory factory;
    QStringList arguments;
    bool requested = false;
    MainController *made = nullptr;
};

}  // namespace kovrat
