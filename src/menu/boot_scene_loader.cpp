/*
 * Builds the default stadium warm-up and starts its stepwise preparation, answering the callback
 * with false at once when the object is of another type.
 */
#include "menu/boot_scene_loader.h"

#include "match/stadium/stadium_warmup.h"

namespace kovrat {

QObject *BootSceneLoader::create_warmup(const RemoteMarket &market, QObject *parent) {
    auto *warmup = new StadiumWarmup(market);
    warmup->setObjectName(QStringLiteral("StadiumWarmup"));
    warmup->setParent(parent);
    return warmup;
}

void BootSceneLoader::prepare_warmup(QObject *warmup, std::function<void(bool rendered)> done) {
    auto *stadium = qobject_cast<StadiumWarmup *>(warmup);
    if (!stadium) {
        done(false);
        return;
    }
    // Connected before the preparation starts, so a signal emitted during that call is still
    // caught.
    QObject::connect(stadium, &StadiumWarmup::prepared, stadium, [stadium, done] { done(stadium->rendered); },
                     Qt::SingleShotConnection);
    stadium->prepare_in_steps();
}

}  // namespace kovrat
