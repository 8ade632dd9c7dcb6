#pragma once

#include <QString>
#include <Qt>

class QWidget;

namespace kovrat {

// Adding a built piece to its parent the way every builder of the kit does: into the parent's layout when it
// has one (with an alignment, for "centred vertically in its row"), else as a plain child, shown.
class UiTree {
public:
    static void add(QWidget *parent, QWidget *child, Qt::Alignment alignment = {}, int stretch = 0);
    // Keeps `child` covering `parent`'s whole rectangle from now on (full-rect anchors).
    static void fill_parent(QWidget *child);
    // A widget that pointer input passes through, like a decoration.
    static void ignore_pointer(QWidget *widget);
};

}  // namespace kovrat
