#pragma once

#include "engine/scene/node3d.h"

#include <QVector2D>
#include <QVector3D>
#include <memory>
#include <vector>

namespace kovrat {

class InstancedMeshNode;
class Mesh;

// Props in the hands of some lower-stand supporters: small banners, drums with a pair of mallets, raised
// chanting hands. Which seat holds what follows from the seat index alone; each kind of prop is one instanced
// mesh placed once and moved only by its shader.
class CrowdSupport : public Node3D {
public:
    enum Role { BANNER = 0, DRUM = 1, MALLETS = 2, HANDS = 3 };
    static constexpr const char *SHADER = "assets/materials/crowd-support";
    static constexpr const char *BANNER_ATLAS = "assets/materials/crowd-banner.png";

    explicit CrowdSupport(QString name = QStringLiteral("SupporterGroups"));

    // The prop role of a seat without a flag: BANNER, DRUM (with MALLETS), HANDS, or -1 for none.
    static int role(int seat);
    static std::shared_ptr<Mesh> hands(bool mallets);

    void build(QVector2D field, const std::vector<QVector3D> &seats, const std::vector<qint64> &flag_indices);
    void animate(double clock, int team, double celebration, bool reduced);

    std::vector<InstancedMeshNode *> squads;

private:
    void _add_squad(const QString &name, std::shared_ptr<Mesh> mesh, int role, QVector2D field,
                    const std::vector<QVector3D> &seats, const std::vector<int> &chosen);
};

}  // namespace kovrat
