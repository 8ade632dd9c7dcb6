#include "core/base/display_name.h"

namespace kovrat {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// Characters that change the order or visibility of the text around them without showing anything.
bool is_invisible_format(char32_t c) {
    return (c >= 0x200b && c <= 0x200f)     // zero-width space, non-joiner and joiner; the two direction marks
           || (c >= 0x202a && c <= 0x202e)  // embeddings and overrides
           || (c >= 0x2060 && c <= 0x2064)  // word joiner and invisible operators
           || (c >= 0x2066 && c <= 0x2069)  // isolates
           || c == 0x061c                   // Arabic letter mark
           || c == 0x00ad                   // soft hyphen
           || c == 0xfeff;                  // zero-width no-break space (byte-order mark)
}

bool is_blank(char32_t c) { return c == U' ' || QChar::isSpace(c); }

}  // namespace

QString DisplayName::clean(const QString &value, int max_chars) {
    std::u32string kept;
    kept.reserve(size_t(value.size()));
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar unit = value.at(i);
        char32_t c = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, value.at(i + 1));
            ++i;
        } else if (unit.isSurrogate()) {
            continue;  // half of a pair: no character at all
        }
        if (is_control(c)) {
            kept.push_back(U' ');
        } else if (!is_invisible_format(c)) {
            kept.push_back(c);
        }
    }
    size_t begin = 0;
    size_t end = kept.size();
    while (begin < end && is_blank(kept[begin])) ++begin;
    while (end > begin && is_blank(kept[end - 1])) --end;
    end = std::min(end, begin + size_t(std::max(0, max_chars)));
    // A cut can leave a space at the new end.
    while (end > begin && is_blank(kept[end - 1])) --end;
    return QString::fromUcs4(kept.data() + begin, qsizetype(end - begin));
}

}  // namespace kovrat
