/*
 * Turns a JSON list of image names into a strip of textured quads round the pitch and cross-fades
 * them. The build filters the list into slides, creates one shader material and hangs it on each
 * panel, so a parameter set on that material changes the whole ribbon at once. After that, the
 * per-frame update counts down to the next change, starts a fade by loading the following image as
 * the next slide, and drives the shader's transition until that image becomes the active one. The
 * build has to run first, because the fade code uses the material and the slide list it makes.
 */
#include "match/stadium/sponsor_ribbon.h"

#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/texture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace kovrat {

namespace {

bool packaged(const QString &path) { return QFile::exists(Texture::resource_path(path)); }

// Cubic ease in and out over 0..1.
double ease_in_out(double t) {
    // Both halves meet at 0.5. For example, 0.25 gives 4 * 0.015625 = 0.0625 and 0.75 gives 1 -
    // 0.125 / 2 = 0.9375.
    return t < 0.5 ? 4.0 * t * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 3.0) / 2.0;
}

}  // namespace

SponsorRibbon::SponsorRibbon() : Node3D(QStringLiteral("PitchsideSponsors")) {}

QStringList SponsorRibbon::usable_slides(const QByteArray &json, const std::function<bool(const QString &)> &exists) {
    QStringList result;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonArray list = document.array();
    // The cap counts list elements, not accepted slides: twelve unusable entries followed by a
    // good one still give the logo. JSON that is not an array skips the loop and ends the same
    // way.
    for (qsizetype i = 0; document.isArray() && i < std::min<qsizetype>(list.size(), MAX_SLIDES); ++i) {
        if (!list.at(i).isString()) {
            continue;
        }
        const QString name = list.at(i).toString();
        const QString suffix = QFileInfo(name).suffix().toLower();
        // The name is appended to the slide folder, so it must not lead out of it. The backslash
        // needs its own test because QFileInfo treats it as a separator on Windows only.
        const bool bare = !name.isEmpty() && QFileInfo(name).fileName() == name && !name.contains(QLatin1Char('\\')) &&
                          name != QLatin1String("..") && name != QLatin1String(".");
        const bool image = suffix == QLatin1String("svg") || suffix == QLatin1String("png") ||
                           suffix == QLatin1String("webp");
        const QString path = QString::fromLatin1(SLIDE_FOLDER) + name;
        if (bare && image && exists(path)) {
            result.append(path);
        }
    }
    // The list is therefore never empty after loading, which the index 0 in the build and the
    // modulo by its size rely on.
    if (result.isEmpty()) {
        result.append(QString::fromLatin1(LOGO));
    }
    return result;
}

void SponsorRibbon::_load_slides() {
    QFile file(Texture::resource_path(QString::fromLatin1(SLIDES_FILE)));
    const QByteArray json = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    slides = usable_slides(json, packaged);
}

void SponsorRibbon::_show(const QString &parameter, int slide) {
    surface->set_parameter(parameter, Texture::load(slides.at(slide), QSize(1024, 128)));
}

void SponsorRibbon::build(const MatchSimulation &sim) {
    _load_slides();
    surface = ShaderMaterial::create(QString::fromLatin1(SHADER));
    _show(QStringLiteral("active_slide"), 0);
    _show(QStringLiteral("next_slide"), 0);
    surface->set_parameter(QStringLiteral("transition"), 0.0f);
    const Vec2 field = sim.field;
    const double half_x = field.x / 2.0;
    const double half_y = field.y / 2.0;
    for (const int side : {-1, 1}) {
        _place_panel(field.x - 2 * GameConfig::CORNER_RADIUS, QVector3D(0, float(SCREEN_Y), float(side * (half_y - WALL_INSET))),
                     side > 0 ? M_PI : 0.0);
        // `start` moves along the end wall from one corner to the other, so the goal centres must
        // come in ascending order. With corners at -10 and 10 and one goal of half width 2 at 0,
        // the panels cover -10 to -2 and 2 to 10, with a backdrop of length 4 between them.
        double start = -(half_y - GameConfig::CORNER_RADIUS);
        const double end = half_y - GameConfig::CORNER_RADIUS;
        const bool closed = sim.gameplay == QLatin1String("dodgeball") ||
                            (sim.gameplay == QLatin1String("penalty") && side < 0);
        if (!closed) {
            for (const double c : GameConfig::goal_centers(sim.gameplay, field)) {
                const double g = GameConfig::goal_lane_width(sim.gameplay, sim.goal_width, c) / 2.0;
                _place_end_panel(side, half_x, start, c - g);
                _place_panel(g * 2, QVector3D(float(side * (half_x + GameConfig::GOAL_DEPTH + 0.45)), float(SCREEN_Y), float(c)),
                             -side * M_PI / 2, QStringLiteral("SponsorBackdrop"));
                start = c + g;
            }
        }
        _place_end_panel(side, half_x, start, end);
    }
    set_processing(slides.size() >= 2);
}

void SponsorRibbon::_place_end_panel(int side, double half_x, double start, double end) {
    _place_panel(end - start, QVector3D(float(side * (half_x - WALL_INSET)), float(SCREEN_Y), float((start + end) / 2)),
                 -side * M_PI / 2);
}

void SponsorRibbon::_place_panel(double length, const QVector3D &at, double angle, const QString &prefix) {
    // Also drops zero and negative lengths, which arise when a goal lane reaches a corner or its
    // neighbour. What passes is longer than END_TRIM, so the quad keeps a positive width.
    if (length <= MIN_LENGTH) {
        return;
    }
    auto *panel = add_new<MeshNode>(QString(),
                                    PrimitiveMeshes::quad(QVector2D(float(length - END_TRIM), float(SCREEN_HEIGHT))),
                                    surface);
    panel->set_name(prefix + QString::number(child_count() - 1));
    panel->set_position(at);
    panel->set_rotation(QVector3D(0, float(angle), 0));
    panel->set_casts_shadow(false);
}

void SponsorRibbon::advance() {
    // `current` stays on the old slide until the fade ends. Calling this again during a fade
    // restarts the same fade instead of skipping a slide.
    const int following = (current + 1) % int(slides.size());
    _show(QStringLiteral("next_slide"), following);
    fading = true;
    transition = 0.0;
}

void SponsorRibbon::process(double delta_seconds) {
    if (slides.size() < 2) {
        return;
    }
    if (fading) {
        transition = std::min(1.0, transition + delta_seconds / SLIDE_SECONDS);
        surface->set_parameter(QStringLiteral("transition"), float(ease_in_out(transition)));
        if (transition >= 1.0) {
            fading = false;
            // The active slide takes over the image just faded in before the transition returns to
            // 0, so the picture stays the same across the reset.
            current = (current + 1) % int(slides.size());
            _show(QStringLiteral("active_slide"), current);
            surface->set_parameter(QStringLiteral("transition"), 0.0f);
            transition = 0.0;
        }
    }
    next_change -= delta_seconds;
    if (next_change <= 0.0) {
        // Adding the period instead of assigning it keeps the overshoot: a countdown that ends at
        // -0.01 continues from 7.89, so changes do not drift with the frame rate.
        next_change += HOLD_SECONDS + SLIDE_SECONDS;
        advance();
    }
}

}  // namespace kovrat
