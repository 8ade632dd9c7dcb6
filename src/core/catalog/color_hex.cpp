/*
 * Converts between strings of six or eight hexadecimal digits and QColor, one byte per pair of
 * digits. Both letter cases are read through hex_digit, whose -1 makes parse refuse the whole
 * text.
 */
#include "core/catalog/color_hex.h"

namespace kovrat {
namespace {

int hex_digit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

}  // namespace

std::optional<QColor> ColorHex::parse(QStringView text) {
    if (text.size() != 6 && text.size() != 8) {
        return std::nullopt;
    }
    // Alpha starts at 255, so six digits give an opaque colour: "ff8000" fills 255, 128, 0 and
    // leaves the last slot alone.
    int bytes[4] = {0, 0, 0, 255};
    for (qsizetype i = 0; i < text.size(); i += 2) {
        // The size check above leaves an even length, which keeps text[i + 1] in range.
        const int high = hex_digit(text[i]);
        const int low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[i / 2] = high * 16 + low;
    }
    return QColor(bytes[0], bytes[1], bytes[2], bytes[3]);
}

QColor ColorHex::color(QStringView text) {
    return parse(text).value_or(QColor(255, 0, 255));
}

QString ColorHex::format(const QColor &color, bool with_alpha) {
    QString text = QStringLiteral("%1%2%3")
                       .arg(color.red(), 2, 16, QLatin1Char('0'))
                       .arg(color.green(), 2, 16, QLatin1Char('0'))
                       .arg(color.blue(), 2, 16, QLatin1Char('0'));
    if (with_alpha) {
        text += QStringLiteral("%1").arg(color.alpha(), 2, 16, QLatin1Char('0'));
    }
    return text;
}

}  // namespace kovrat
