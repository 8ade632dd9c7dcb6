#pragma once

#include <QHash>
#include <QString>
#include <vector>

namespace kovrat {

class MeshNode;

// Keys `sources`, `batched`, `batches`, `saved_submissions` and, in the stadium's combined record,
// `color_trim_sources`.
using StaticBatchStats = QHash<QString, qint64>;

// Merges the stadium's plain boxes once it is built: coloured trim boxes under ArenaIdentity and ArenaFinish
// into one instanced mesh per group with a colour per instance, then the remaining visible boxes that share a
// parent, a material and a 12-unit cell into one instanced mesh each. Merged boxes stay in the tree, hidden.
// A box with children of its own is never merged: hiding it would hide them.
class StaticBoxBatch {
public:
    static constexpr float CELL_SIZE = 12.0f;

    StaticBoxBatch() = delete;

    static StaticBatchStats build_colored_trim(const std::vector<MeshNode *> &sources);
    static StaticBatchStats build(const std::vector<MeshNode *> &sources);
};

}  // namespace kovrat
