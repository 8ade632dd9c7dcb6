// The match view's life in the program's window under the virtual display: each match draws in a 3D view of its
// own, which goes (with its GL context and what the driver kept in it) once the match's stage has gone, and the
// next match draws in a new one as well as the first did.
#include "engine/render/scene_view.h"
#include "live_stage_window.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

class MatchViewLifetimeTest : public testing::TempDataDir {};

TEST_F(MatchViewLifetimeTest, EachMatchDrawsInAViewOfItsOwnThatGoesWithIt) {
    testing::LiveStageWindow live(QSize(320, 180));
    ASSERT_TRUE(live.exposed);
    live.setup.overview = true;

    QImage pictures[2];
    QPointer<SceneView> views[2];
    for (int match = 0; match < 2; ++match) {
        SCOPED_TRACE(match);
        std::unique_ptr<MatchStage> stage = live.parts.create_stage(live.setup);
        views[match] = qobject_cast<SceneView *>(stage->widget());
        ASSERT_NE(views[match], nullptr);
        live.layout->addWidget(views[match]);
        views[match]->show();
        for (int i = 0; i < 3; ++i) {
            live.loop.run_frame();
            QApplication::processEvents();
        }
        ASSERT_GT(views[match]->frames_drawn(), 0) << "the view draws with GL";
        EXPECT_GT(views[match]->resident().programs, 0);
        pictures[match] = views[match]->grabFramebuffer();
        stage.reset();
        ASSERT_FALSE(views[match].isNull()) << "the view may still be handling the tap that ended the match";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(views[match].isNull()) << "the finished match's view stayed";
        EXPECT_EQ(live.window.findChild<SceneView *>(), nullptr);
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    EXPECT_EQ(pictures[0].pixelColor(160, 120), pictures[1].pixelColor(160, 120)) << "the second view drew otherwise";
}

}  // namespace
}  // namespace kovrat
