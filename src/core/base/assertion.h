#pragma once

#include <QtGlobal>

// KOVRAT_ASSERT(condition): a programmer's error, never a failure that input or the world can cause (those are
// Result, signals or empty values). In debug builds a false condition stops the program at once with the
// condition, file and line; in release builds the condition is not evaluated.
#ifdef NDEBUG
#define KOVRAT_ASSERT(condition) static_cast<void>(0)
#else
#define KOVRAT_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : qFatal("KOVRAT assertion failed: %s (%s:%d)", #condition, __FILE__, __LINE__))
#endif
