/*
 * Keeps a list of live viewports for renderers and handles the request and delivery of pictures.
 * Switching a viewport on calls the request hook; a renderer later hands the picture to
 * deliver_frame(), which stores it and notifies listeners.
 */
#include "engine/scene/viewport3d.h"

#include <algorithm>

namespace kovrat {

namespace {
std::vector<Viewport3D *> &registry() {
    // Built on first call, so the list is ready even for a viewport constructed during static
    // initialisation.
    static std::vector<Viewport3D *> viewports;
    return viewports;
}
std::function<void()> &request_hook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

Viewport3D::Viewport3D(QString name, QSize size, bool own_world)
    : Node3D(std::move(name)), pixel_size(size), own(own_world) {
    registry().push_back(this);
}

Viewport3D::~Viewport3D() {
    auto &list = registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Viewport3D::set_update_mode(Update update) {
    mode = update;
    if (mode != Update::DISABLED && request_hook()) {
        request_hook()();
    }
}

Node3D *Viewport3D::world() {
    if (own) {
        return this;
    }
    // Climbs to the nearest ancestor viewport with its own world, or else to the tree's root. A
    // detached viewport draws itself.
    Node3D *node = parent();
    if (!node) {
        return this;
    }
    while (node->parent()) {
        if (auto *viewport = dynamic_cast<Viewport3D *>(node); viewport && viewport->own) {
            return viewport;
        }
        node = node->parent();
    }
    return node;
}

void Viewport3D::deliver_frame(QImage image) {
    picture = std::move(image);
    ++drawn;
    // Switching off before the signal lets a listener call render_once() again without that
    // request being lost.
    if (mode == Update::ONCE) {
        mode = Update::DISABLED;
    }
    emit frame_drawn();
}

const std::vector<Viewport3D *> &Viewport3D::all() { return registry(); }

void Viewport3D::set_render_request_hook(std::function<void()> hook) { request_hook() = std::move(hook); }

}  // namespace kovrat
