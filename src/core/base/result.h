#pragma once

#include "core/base/assertion.h"

#include <QString>

#include <utility>
#include <variant>

namespace kovrat {

// Why an operation failed: one Turkish sentence a caller may log or show as it stands.
struct Failure {
    QString reason;
};

// The one return type for an operation that can fail with a reason: the value, or the Failure that says why.
// Operations whose failure needs no reason keep returning std::optional or bool; an error enum stays only where
// callers branch on the kind of failure. Nothing is thrown.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : _state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : _state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return _state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only on success: reading the value of a failure is a programmer's error.
    const T &value() const & {
        KOVRAT_ASSERT(ok());
        return *std::get_if<0>(&_state);
    }
    T &value() & {
        KOVRAT_ASSERT(ok());
        return *std::get_if<0>(&_state);
    }
    T &&value() && {
        KOVRAT_ASSERT(ok());
        return std::move(*std::get_if<0>(&_state));
    }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    // Only on failure.
    const QString &reason() const { return failure().reason; }
    const Failure &failure() const {
        KOVRAT_ASSERT(!ok());
        return *std::get_if<1>(&_state);
    }

private:
    std::variant<T, Failure> _state;
};

// Success without a value.
struct Done {};
using Outcome = Result<Done>;

}  // namespace kovrat
