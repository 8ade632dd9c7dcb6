#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace kovrat::testing {

// Handles events until `done` holds or `limit_ms` pass; whether it held.
bool wait_until(const std::function<bool()> &done, qint64 limit_ms);

// A condition for a wait that holds once each of `seen` has held at some check, not necessarily at the same one:
// two devices each pass through a short page, and a loaded machine may run one's frames late.
inline std::function<bool()> each_seen(std::vector<std::function<bool()>> seen) {
    auto held = std::make_shared<std::vector<bool>>(seen.size(), false);
    return [seen = std::move(seen), held] {
        bool all = true;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            (*held)[i] = (*held)[i] || seen[i]();
            all = all && (*held)[i];
        }
        return all;
    };
}

}  // namespace kovrat::testing
