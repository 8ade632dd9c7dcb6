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
    stadium->prepare();
    done(stadium->rendered);
}

}  // namespace kovrat
