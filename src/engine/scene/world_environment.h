#pragma once

#include "engine/scene/environment.h"
#include "engine/scene/node3d.h"

#include <memory>

namespace kovrat {

// Puts an environment into effect for the world it belongs to; the first visible one found wins.
class WorldEnvironment : public Node3D {
public:
    explicit WorldEnvironment(QString name = {}, std::shared_ptr<Environment> environment = Environment::create())
        : Node3D(std::move(name)), env(std::move(environment)) {}

    const std::shared_ptr<Environment> &environment() const { return env; }
    void set_environment(std::shared_ptr<Environment> environment) { env = std::move(environment); }

private:
    std::shared_ptr<Environment> env;
};

}  // namespace kovrat
