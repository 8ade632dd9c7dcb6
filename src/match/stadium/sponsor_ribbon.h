#pragma once

#include "engine/scene/node3d.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <functional>
#include <memory>

namespace kovrat {

class MatchSimulation;
class ShaderMaterial;

// The pitchside advertising screens: one strip along each touchline, the end walls between the corners and the
// goal lanes, and a backdrop behind every goal's net. Every screen shares one material, so all show the same
// sponsor slide and cross-fade together to the next one every HOLD_SECONDS + SLIDE_SECONDS.
class SponsorRibbon : public Node3D {
public:
    static constexpr double HOLD_SECONDS = 7.0;
    static constexpr double SLIDE_SECONDS = 0.9;
    static constexpr double WALL_INSET = 0.022;
    static constexpr double SCREEN_HEIGHT = 0.76;
    static constexpr double SCREEN_Y = 0.61;
    static constexpr double MIN_LENGTH = 0.18;
    static constexpr double END_TRIM = 0.09;
    static constexpr qsizetype MAX_SLIDES = 12;
    static constexpr const char *SLIDES_FILE = "assets/data/stadium-sponsors.json";
    static constexpr const char *SLIDE_FOLDER = "assets/sponsors/";
    static constexpr const char *LOGO = "assets/sponsors/kovrat.svg";
    static constexpr const char *SHADER = "sponsor-ribbon";

    SponsorRibbon();

    QStringList slides;  // packaged image paths, in list order
    int current = 0;
    std::shared_ptr<ShaderMaterial> surface;

    // Loads the slides and places the screens for the simulation's pitch, variant and goal width.
    void build(const MatchSimulation &sim);
    // Starts the cross-fade to the next slide.
    void advance();
    // Seconds until the next change, for as long as there are two or more slides; the ribbon counts it down
    // in its own per-frame update.
    double next_change = HOLD_SECONDS + SLIDE_SECONDS;
    double transition = 0.0;  // 0: the active slide only, 1: the next one only
    bool fading = false;

    // The usable slides of a sponsor list: of its first MAX_SLIDES elements, the strings that are bare file
    // names ending in svg, png or webp (any case) for which `exists` holds, in order; the logo when none.
    static QStringList usable_slides(const QByteArray &json, const std::function<bool(const QString &)> &exists);

protected:
    void process(double delta_seconds) override;

private:
    void _load_slides();
    void _place_panel(double length, const QVector3D &at, double angle,
                      const QString &prefix = QStringLiteral("SponsorPanel"));
    void _place_end_panel(int side, double half_x, double start, double end);
    void _show(const QString &parameter, int slide);
};

}  // namespace kovrat
