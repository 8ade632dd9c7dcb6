#pragma once

#include "engine/scene/basis.h"
#include "engine/scene/node3d.h"
#include "engine/scene/transform3d.h"

#include <QColor>
#include <QHash>
#include <QVariantMap>
#include <QVector2D>
#include <QVector3D>
#include <array>
#include <memory>
#include <vector>

namespace kovrat {

class CrowdSupport;
class CrowdTifo;
class InstancedMeshNode;
class Material;
class MatchSimulation;
class Mesh;
class MeshNode;
class RemoteMarket;
class ShaderMaterial;
class TextLabel3D;

// Dresses a stadium: three tiers of lower stands on all four sides with one supporter per seat and a flag on
// one seat in twelve, the opening tifo, the supporter groups and the four corner scoreboards; every frame it
// runs the crowd's idle clock, the flag sway and colours, the two-second goal jump and the boards' texts.
// Its static building blocks (recorded boxes, supporter palette, pose, body and material, flag cloth and
// material, LED panels, seat placement) serve the bowl, the surround, the tifo and the showrooms as well.
class StadiumDecor : public Node3D {
public:
    static constexpr double JUMP_SECONDS = 2.0;
    static constexpr const char *SUPPORTER_SHADER = "assets/materials/supporter-finish";
    static constexpr const char *FLAG_SHADER = "assets/materials/crowd-flag";
    static constexpr const char *LED_SHADER = "assets/materials/stadium-led";
    // Supporter palettes of team 0 (red) and team 1 (blue), four tones each.
    static const std::array<QColor, 4> RED;
    static const std::array<QColor, 4> BLUE;

    // Reads the tifo colours from `market` (which must outlive it).
    explicit StadiumDecor(const RemoteMarket &market, QString name = QStringLiteral("StadiumDecor"));
    ~StadiumDecor() override;

    // --- Building blocks ---
    // Adds a box to `parent` and records it for the static batching; boxes of one colour and kind share one
    // material. Decor boxes cast no shadow.
    MeshNode *add_box(Node3D *parent, const QVector3D &at, const QVector3D &dimensions, const QColor &color,
                      bool concrete = false);
    static std::shared_ptr<Mesh> flag_cloth();
    static std::shared_ptr<ShaderMaterial> flag_paint();
    static double stand_place(int column, int columns, int tier);
    static QColor supporter_color(int team, int seat);
    static std::shared_ptr<ShaderMaterial> supporter_material();
    static std::shared_ptr<Mesh> supporter_body();
    static Basis supporter_pose(int seat);
    static std::unique_ptr<MeshNode> led_panel(const QVector2D &dimensions, const QColor &accent, bool ribbon = false);

    // --- Stands, crowd and flags ---
    void build(QVector2D field);
    // `names`: display names by player id; `styles`: cosmetic styles by player id (maps with a "tifo" key).
    void update_match(const MatchSimulation &sim, double dt = 0.0, const QVariantMap &names = {},
                      const QVariantMap &styles = {});
    Transform3D crowd_pose(int layer, int seat) const;
    int crowd_team(int seat) const;
    // The team whose supporters jump after a score change: one side rose and the other stayed, else -1.
    static int jump_team(const std::array<qint64, 2> &before, const std::array<qint64, 2> &after);
    // The text every board shows, composed from what they show; equal texts mean nothing to rewrite.
    static QString board_state(const QString &headline, const std::array<qint64, 2> &score, qint64 seconds, bool gold,
                               const QString &scorer);
    // The board headline: "MAÇ SONU" once finished, "GOOOL!" while a goal is celebrated, else "KOVRAT".
    static QString board_headline(bool finished, bool goal_celebration);

    // Damps the supporters' shader motion as the global reduced-motion flag (UiMotion::reduced) does, for an
    // owner that holds the setting itself; either one set damps it.
    bool reduced_motion = false;

    std::vector<MeshNode *> static_boxes;
    QHash<QString, std::shared_ptr<Material>> static_materials;

    QVector2D field_size;
    qint64 crowd_count = 0;
    std::vector<QVector3D> crowd_positions;
    std::vector<InstancedMeshNode *> crowd_layers;
    std::vector<QVector3D> crowd_offsets;
    std::vector<qint64> flag_indices;
    double wind_time = 0.0;
    double jump_time = 0.0;
    std::array<qint64, 2> last_scores{0, 0};
    qint64 cheering_team = -1;
    bool jumping = false;
    CrowdTifo *opening_tifo = nullptr;
    CrowdSupport *supporter_groups = nullptr;
    QString flag_palette;

    // Corner scoreboards, in board order.
    std::vector<TextLabel3D *> boards;
    std::vector<TextLabel3D *> board_titles;
    std::vector<TextLabel3D *> board_clocks;
    std::vector<TextLabel3D *> scorer_boards;
    QString display_state;
    // A goal celebration is showing: the score rose on one side and the celebration that followed still runs.
    bool board_goal = false;

    static TextLabel3D *board_label(Node3D *parent, const QString &value, const QVector2D &at, int size,
                                    const QColor &tint);

private:
    void _build_stands();
    void _build_crowd_layers();
    void _build_scoreboards();
    void _update_flag_colors(const MatchSimulation &sim, const QVariantMap &styles);
    void _pose_layers(int first_layer);
    void _detect_goal(const MatchSimulation &sim);
    void _refresh_boards(const MatchSimulation &sim, const QVariantMap &names);
    bool _reduced() const;
    int _layer_size(int layer) const;
    int _layer_seat(int layer, int instance) const;

    const RemoteMarket &_market;
};

}  // namespace kovrat
