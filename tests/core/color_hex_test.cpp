/*
 * Checks that ColorHex turns six or eight hexadecimal digits into a colour and back, with a strict
 * parse() that can fail and a color() that substitutes a fallback.
 */
#include "core/catalog/color_hex.h"

#include <gtest/gtest.h>

using kovrat::ColorHex;

namespace {

struct ColorCase {
    const char *text;
    bool valid;
    int r, g, b, a;
};

TEST(ColorHexTest, ParsesRgbAndRgbaWithAlphaLast) {
    // Six digits give an opaque colour; in "02091366" the last pair, 66, is the alpha. "0x1234"
    // and the six "ğ" have an accepted length, so it is their characters that get them refused.
    const ColorCase cases[] = {
        {"ddbf82", true, 0xdd, 0xbf, 0x82, 0xff},
        {"DDBF82", true, 0xdd, 0xbf, 0x82, 0xff},
        {"02091366", true, 0x02, 0x09, 0x13, 0x66},
        {"00000000", true, 0, 0, 0, 0},
        {"ffffff", true, 255, 255, 255, 255},
        {"", false, 0, 0, 0, 0},
        {"fff", false, 0, 0, 0, 0},
        {"ddbf8", false, 0, 0, 0, 0},
        {"ddbf822", false, 0, 0, 0, 0},
        {"ddbf82661", false, 0, 0, 0, 0},
        {"#ddbf82", false, 0, 0, 0, 0},
        {"ddbg82", false, 0, 0, 0, 0},
        {"dd bf8", false, 0, 0, 0, 0},
        {"0x1234", false, 0, 0, 0, 0},
        {"ğğğğğğ", false, 0, 0, 0, 0},
    };
    for (const ColorCase &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QColor> color = ColorHex::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(color.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(color->red(), c.r);
            EXPECT_EQ(color->green(), c.g);
            EXPECT_EQ(color->blue(), c.b);
            EXPECT_EQ(color->alpha(), c.a);
        }
    }
}

TEST(ColorHexTest, FormatRoundTrips) {
    EXPECT_EQ(ColorHex::format(ColorHex::color(u"02091366"), true), "02091366");
    EXPECT_EQ(ColorHex::format(ColorHex::color(u"DDBF82")), "ddbf82");
    // Unlike parse(), color() has no way to report failure: unusable text becomes opaque magenta.
    EXPECT_EQ(ColorHex::color(u"nonsense"), QColor(255, 0, 255));
}

}  // namespace
