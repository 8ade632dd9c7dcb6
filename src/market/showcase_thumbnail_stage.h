#pragma once

#include "market/thumbnail_stage.h"

class QWidget;

namespace kovrat {

class CosmeticShowcase;
class RemoteMarket;

// The market's hidden thumbnail renderer: one 288 x 200 showcase, a child of the screen that lies behind
// everything and draws nothing of its own, so that it renders without ever being seen. It poses a product
// still and reads back the frame the offscreen renderer draws for it.
class ShowcaseThumbnailStage : public ThumbnailStage {
public:
    static constexpr int WIDTH = 288;
    static constexpr int HEIGHT = 200;

    ShowcaseThumbnailStage(const RemoteMarket &market, QWidget *parent);
    ~ShowcaseThumbnailStage() override;

    void pose(const QString &kind, const QString &id) override;
    bool drawn() const override;
    QImage picture() const override;
    void rest() override;

    CosmeticShowcase *showcase() const { return renderer; }

private:
    CosmeticShowcase *renderer = nullptr;
    int frames_at_pose = 0;
};

}  // namespace kovrat
