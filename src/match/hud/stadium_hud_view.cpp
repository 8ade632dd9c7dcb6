/*
 * Forwards the overlay's questions to the stadium and fills the gaps where the stadium has no
 * simulation, camera or rear viewport. It keeps no state besides the stadium pointer, which it
 * doesn't own, so the stadium must outlive it.
 */
#include "match/hud/stadium_hud_view.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/match_simulation.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/viewport3d.h"
#include "match/stadium/stadium.h"

namespace kovrat {

double StadiumHudView::hit_presentation_tick() const { return target->hit_presentation_tick(); }

QVariantMap StadiumHudView::scorer_names() const { return target->scorer_names(); }

QString StadiumHudView::cinematic_phase() const { return target->cinematic_phase(); }

Vec2 StadiumHudView::visual_position(const QString &actor) const {
    // The simulated position goes along as the second argument; without a simulation or such a
    // player it is a default Vec2.
    const PlayerState *player = target->sim() != nullptr ? target->sim()->players.find(actor) : nullptr;
    return target->visual_position(actor, player != nullptr ? player->position : Vec2());
}

Vec2 StadiumHudView::visual_ball() const { return target->visual_ball(); }

bool StadiumHudView::overview() const { return target->overview(); }

std::optional<QPointF> StadiumHudView::project(Vec2 field_point, double height, QSizeF view) const {
    if (target->camera() == nullptr) return std::nullopt;
    const QSize size = view.toSize();
    // The field is flat: its y becomes the world's z, and the height takes the world's y.
    const std::optional<QPointF> at =
        target->camera()->project(QVector3D(field_point.x, static_cast<float>(height), field_point.y), size);
    // Points outside the view give no value; points exactly on its edge still count as inside.
    if (!at || at->x() < 0 || at->y() < 0 || at->x() > size.width() || at->y() > size.height()) return std::nullopt;
    return at;
}

QString StadiumHudView::arena_label() const {
    const CosmeticCatalog catalog(target->market());
    const QString style = catalog.style(QStringLiteral("arena"), target->arena_theme());
    // Ids and labels are matched by position. An unknown style gives index -1 and so an empty
    // label.
    const qsizetype index = catalog.style_ids(QStringLiteral("arena")).indexOf(style);
    const QStringList labels = catalog.style_labels(QStringLiteral("arena"));
    return index >= 0 && index < labels.size() ? labels.at(index) : QString();
}

void StadiumHudView::set_rear_visible(bool visible) { target->set_rear_visible(visible); }

QImage StadiumHudView::rear_image() const {
    return target->rear_viewport() != nullptr ? target->rear_viewport()->image() : QImage();
}

}  // namespace kovrat
