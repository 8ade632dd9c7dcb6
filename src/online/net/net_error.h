#pragma once

namespace kovrat {

// Result of a send-like operation of the network layer: the platform's general error codes, and no others.
enum class NetError {
    OK = 0,
    UNAVAILABLE,
    BUSY,
    INVALID_PARAMETER,
    UNAUTHORIZED,
    DOES_NOT_EXIST,
};

}  // namespace kovrat
