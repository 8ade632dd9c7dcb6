#pragma once

#include <QString>

namespace kovrat {

// The one cleaner for names that other players chose and this device shows (scoreboards, banners, lists).
// Control characters (C0, DEL, C1) become spaces; characters that reorder or hide text (bidirectional
// embeddings, overrides, isolates and marks, zero-width characters, the byte-order mark) and unpaired surrogates
// are dropped; spaces are trimmed at both ends and the result is cut to `max_chars` code points, never inside
// a surrogate pair. The result may be empty: callers choose their own fallback name.
class DisplayName {
public:
    static QString clean(const QString &value, int max_chars = 24);
};

}  // namespace kovrat
