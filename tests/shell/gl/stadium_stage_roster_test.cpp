// The match stage's roster in the program's real 3D view under the virtual display: the room's members name
// the discs and dress them, and a member renamed or re-skinned in the room shows on the next drawn frame.
#include "core/catalog/cosmetic_catalog.h"
#include "engine/render/scene_view.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/text_label3d.h"
#include "live_stage_window.h"
#include "match/stadium/stadium.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

class StadiumStageRosterTest : public testing::TempDataDir {};

QVariantMap member(const QString &name, const QString &skin) {
    return {{QStringLiteral("name"), name}, {QStringLiteral("disk_skin"), skin}, {QStringLiteral("team"), 0}};
}

TEST_F(StadiumStageRosterTest, ARenameOrASkinChangeInTheRoomShowsOnTheNextFrame) {
    testing::LiveStageWindow live(QSize(480, 270));
    ASSERT_TRUE(live.exposed);
    FrameLoop &loop = live.loop;
    const RemoteMarket &market = live.market;
    live.setup.overview = true;  // both discs in sight
    std::unique_ptr<MatchStage> stage = live.parts.create_stage(live.setup);
    auto *view = qobject_cast<SceneView *>(stage->widget());
    ASSERT_NE(view, nullptr);
    live.layout->addWidget(view);
    view->show();
    Stadium *stadium = stage->scene_stadium();
    ASSERT_NE(stadium, nullptr);
    const auto frame = [&] {
        loop.run_frame();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    const auto skin_of = [&](const QString &actor) {
        MeshNode *disc = stadium->discs().value(actor);
        Node3D *face = disc ? disc->find(u"DiskSkin") : nullptr;
        return face ? face->meta(QStringLiteral("skin")).toString() : QString();
    };
    const auto plate_of = [&](const QString &actor) {
        TextLabel3D *plate = stadium->nameplates().value(actor);
        return plate ? plate->text() : QString();
    };

    stage->set_roster_names({{QStringLiteral("ana"), member(QStringLiteral("Ana"), QStringLiteral("plain"))},
                             {QStringLiteral("bora"), member(QStringLiteral("Bora"), QStringLiteral("plain"))}});
    frame();
    frame();
    ASSERT_GT(view->frames_drawn(), 0) << "the view draws with GL";
    EXPECT_EQ(plate_of(QStringLiteral("ana")), u"Ana");
    EXPECT_EQ(plate_of(QStringLiteral("bora")), u"Bora");
    const CosmeticCatalog catalog(market);
    EXPECT_EQ(skin_of(QStringLiteral("bora")), catalog.disk(QStringLiteral("plain")));
    const QImage before = view->grabFramebuffer();

    // Mid-match the room renames Ana (with the blanks and the tab a name may carry) and dresses Bora anew.
    const QString other_skin = CosmeticCatalog::DISKS.value(1);
    ASSERT_NE(catalog.disk(other_skin), catalog.disk(QStringLiteral("plain")));
    stage->set_roster_names({{QStringLiteral("ana"), member(QStringLiteral("  Ana\tYıldız "), QStringLiteral("plain"))},
                             {QStringLiteral("bora"), member(QStringLiteral("Bora"), other_skin)}});
    EXPECT_EQ(plate_of(QStringLiteral("ana")), u"Ana Yıldız") << "the nameplates take the new names at once";
    const int drawn = view->frames_drawn();
    frame();
    EXPECT_GT(view->frames_drawn(), drawn);
    EXPECT_EQ(skin_of(QStringLiteral("bora")), catalog.disk(other_skin)) << "the new skin is on the next frame";
    EXPECT_EQ(skin_of(QStringLiteral("ana")), catalog.disk(QStringLiteral("plain")));
    const QImage after = view->grabFramebuffer();
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (int y = 0; y < after.height(); y += 2) {
        for (int x = 0; x < after.width(); x += 2) changed += before.pixel(x, y) != after.pixel(x, y);
    }
    EXPECT_GT(changed, 0) << "the picture read back from GL changed with the new face and name";

    // A member who left keeps the name for the scoreboards; the disc of a newcomer gets a plate of its own.
    stage->set_roster_names({{QStringLiteral("ana"), member(QStringLiteral("Ana"), QStringLiteral("plain"))}});
    EXPECT_EQ(stadium->scorer_names().value(QStringLiteral("bora")).toString(), u"Bora");
    EXPECT_EQ(plate_of(QStringLiteral("bora")), u"Oyuncu") << "no member: the plate's default name";
}

}  // namespace
}  // namespace kovrat
