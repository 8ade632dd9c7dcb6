#pragma once

#include <QHash>
#include <QString>
#include <vector>

namespace kovrat {

class Node3D;

// The last step of building a stadium: its static parts become one mesh per kind of surface, so that the walls,
// stands, goal frames, masts and towers cost a handful of draw submissions in each pass instead of one per
// part. A part is taken when it is visible and drawn opaque with
//   - the arena kit's grained surface without vertex tint (its tint goes into the vertex colour of one mesh per
//     finish drawn with vertex tint),
//   - a plain standard material without texture (its albedo, times its vertex and instance colours, goes into
//     the vertex colour of one mesh per set of lighting values),
//   - or one of the static packaged shaders (pitch markings, lamp panels, padding, LED panels), one mesh per
//     shader and set of parameters;
// instanced static boxes are taken instance by instance. Taken parts stay in the tree as they are, visible,
// with their names, meshes and materials, marked as drawn by the merge so that the renderer skips them; a part
// hidden at the time is left alone (shown later, it draws itself), and so is everything under `kept` (parts
// that move, change or are hidden later).
//
// The merged meshes are added to `root` as "StaticMerge%d"; their vertices lie in its frame, placed where the
// parts were, so the picture stays the same. Returns {`sources`: parts taken, `meshes`: meshes made}.
class StaticMeshMerge {
public:
    static QHash<QString, qint64> merge(Node3D *root, const std::vector<const Node3D *> &kept);
};

}  // namespace kovrat
