#include "market/showcase_thumbnail_stage.h"

#include "engine/render/viewport_widget.h"
#include "engine/scene/viewport3d.h"
#include "market/cosmetic_showcase.h"

namespace kovrat {

ShowcaseThumbnailStage::ShowcaseThumbnailStage(const RemoteMarket &market, QWidget *parent)
    : renderer(new CosmeticShowcase(market, parent, QSize(WIDTH, HEIGHT))) {
    renderer->setObjectName(QStringLiteral("ThumbnailRenderer"));
    renderer->setGeometry(0, 0, WIDTH, HEIGHT);
    // Its frames are read back, never shown: the surface that would draw them stays hidden.
    renderer->surface->hide();
    renderer->lower();
    renderer->hide();
}

// The showcase is a child of the screen and goes with it.
ShowcaseThumbnailStage::~ShowcaseThumbnailStage() = default;

void ShowcaseThumbnailStage::pose(const QString &kind, const QString &id) {
    frames_at_pose = renderer->viewport()->frames_drawn();
    renderer->lower();
    renderer->choose(kind, id, true);
}

bool ShowcaseThumbnailStage::drawn() const {
    return renderer->viewport()->frames_drawn() > frames_at_pose;
}

QImage ShowcaseThumbnailStage::picture() const {
    return drawn() ? renderer->viewport()->image() : QImage();
}

void ShowcaseThumbnailStage::rest() {
    renderer->hide();
    renderer->set_animating(false);
    renderer->viewport()->set_update_mode(Viewport3D::Update::DISABLED);
}

}  // namespace kovrat
