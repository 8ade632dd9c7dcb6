#pragma once

#include "engine/scene/node3d.h"

#include <QColor>
#include <QVariantMap>
#include <QVector2D>
#include <memory>
#include <vector>

namespace kovrat {

class InstancedMeshNode;
class MatchSimulation;
class RemoteMarket;
class ShaderMaterial;

// The opening choreography: during the first ten seconds of a match, one large banner per tifo-wearing player
// unrolls over the end stand behind that player's own goal, with a row of small flags in front of it, and
// folds away again. Its static operations give a tifo's pattern, colours and banner material to the previews.
class CrowdTifo : public Node3D {
public:
    static constexpr const char *SHADER = "assets/materials/crowd-tifo";
    static const QStringList PATTERNS;

    // Reads the players' tifos from `market` (which must outlive it).
    explicit CrowdTifo(const RemoteMarket &market, QString name = QStringLiteral("OpeningChoreography"));

    static int pattern(const RemoteMarket &market, const QString &id);
    static QColor tint(const RemoteMarket &market, const QString &id, int team);
    static QColor flag_color(const RemoteMarket &market, const QString &style, int team, int index);
    static std::shared_ptr<ShaderMaterial> paint(const RemoteMarket &market, const QString &id, int team);
    // The banners' opening from 0 (folded) to 1 (open) at a match time in seconds.
    static double spread(double seconds);

    void build(QVector2D field);
    // `styles`: cosmetic styles by player id (maps with a "tifo" key).
    void update_match(const MatchSimulation &sim, const QVariantMap &styles = {});

    std::vector<std::shared_ptr<ShaderMaterial>> panels;
    QString assignment;
    QVector2D field_size;
    InstancedMeshNode *flags = nullptr;

private:
    struct Row {
        QString id;
        qint64 team;
        QString tifo;
    };
    void _select_players(const MatchSimulation &sim, const QVariantMap &styles);
    void _build_banners(const std::vector<Row> &rows);

    const RemoteMarket &_market;
};

}  // namespace kovrat
