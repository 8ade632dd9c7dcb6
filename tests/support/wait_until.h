#pragma once

#include <QtGlobal>

#include <functional>

namespace kovrat::testing {

// Handles events until `done` holds or `limit_ms` pass; whether it held.
bool wait_until(const std::function<bool()> &done, qint64 limit_ms);

}  // namespace kovrat::testing
