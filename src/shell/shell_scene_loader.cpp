#include "shell/shell_scene_loader.h"

#include "match/stadium/stadium_warmup.h"
#include "shell/main_controller.h"

#include <QStackedLayout>

namespace kovrat {

ShellSceneLoader::ShellSceneLoader(QWidget *host, QStackedLayout *page_stack, ControllerFactory make,
                                   QStringList program_arguments)
    : window(host), pages(page_stack), factory(std::move(make)), arguments(std::move(program_arguments)) {}

bool ShellSceneLoader::request() {
    requested = true;
    return true;
}

BootSceneLoader::LoadStatus ShellSceneLoader::poll(double &fraction) {
    fraction = requested ? 1.0 : 0.0;
    return requested ? LoadStatus::LOADED : LoadStatus::IN_PROGRESS;
}

QObject *ShellSceneLoader::create_warmup(const RemoteMarket &market, QObject *parent) {
    auto *warmup = new StadiumWarmup(market);
    warmup->setObjectName(QStringLiteral("StadiumWarmup"));
    warmup->setParent(parent);
    return warmup;
}

void ShellSceneLoader::prepare_warmup(QObject *object, std::function<void(bool rendered)> done) {
    auto *warmup = qobject_cast<StadiumWarmup *>(object);
    if (!warmup) {
        done(false);
        return;
    }
    // A match already under way (a start straight into training) builds and draws its own stadium: the warm-up
    // gives way to it rather than drawing beside it.
    const QPointer<MainController> controller(made);
    QObject::connect(warmup, &StadiumWarmup::prepared, warmup, [warmup, done] { done(warmup->rendered); },
                     Qt::SingleShotConnection);
    warmup->prepare_in_steps([controller] { return !controller || controller->is_playing() || controller->match_stage(); });
}

QWidget *ShellSceneLoader::instantiate(const HandOver &hand_over) {
    if (made || !window) {
        return nullptr;
    }
    made = factory();
    if (!made) {
        return nullptr;
    }
    made->adopt_boot(hand_over.market_entry_checked, hand_over.online_allowed);
    pages->addWidget(made);
    pages->setCurrentWidget(made);
    made->start_up(arguments);
    // The warmed-up stadium stays, idle, under the main scene for the program's life.
    if (hand_over.warmup) {
        hand_over.warmup->setParent(made);
    }
    return made;
}

}  // namespace kovrat
