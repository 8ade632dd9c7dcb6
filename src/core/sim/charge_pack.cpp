#include "core/sim/charge_pack.h"

#include "core/base/strict.h"
#include "core/sim/game_config.h"

#include <cmath>

namespace kovrat {

QVariantList ChargePack::to_list() const {
    return {QVariant(false), QVariant(0.0), QVariant(cooldown), QVariant(was_down), QVariant(serial)};
}

std::optional<ChargePack> ChargePack::from_variant(const QVariant &value) {
    const std::optional<QVariantList> list = Strict::list(value, 5, 5);
    if (!list) {
        return std::nullopt;
    }
    const std::optional<bool> placeholder = Strict::boolean(list->at(0));
    const std::optional<double> zero = Strict::finite(list->at(1));
    const std::optional<double> cooldown = Strict::real(list->at(2), 0.0, GameConfig::COOLDOWN + 0.001);
    const std::optional<bool> was_down = Strict::boolean(list->at(3));
    const std::optional<qint64> serial = Strict::whole(list->at(4), 0, 2147483647);
    if (!placeholder || *placeholder || !zero || *zero != 0.0 || !cooldown || !was_down || !serial) {
        return std::nullopt;
    }
    return ChargePack{*cooldown, *was_down, *serial};
}

bool ChargePack::valid() const {
    return std::isfinite(cooldown) && cooldown >= 0.0 && cooldown <= GameConfig::COOLDOWN + 0.001 && serial >= 0 &&
           serial <= 2147483647;
}

}  // namespace kovrat
