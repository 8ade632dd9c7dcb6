#include "core/base/display_name.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

struct NameCase {
    const char *what;
    QString input;
    QString expected;
};

TEST(DisplayNameTest, ControlsBecomeSpacesAndInvisibleFormattingIsDropped) {
    const NameCase cases[] = {
        {"C0 controls around a name", QStringLiteral("\tAli\n"), QStringLiteral("Ali")},
        {"DEL and C1 inside", QString::fromUtf16(u"A\u007fB\u0085C\u009bD"), QStringLiteral("A B C D")},
        {"right-to-left override", QString::fromUtf16(u"\u202eevil\u202c"), QStringLiteral("evil")},
        {"isolates", QString::fromUtf16(u"\u2066a\u2067b\u2068c\u2069"), QStringLiteral("abc")},
        {"zero-width characters", QString::fromUtf16(u"Z\u200bero\u200d\ufeffW\u2060"), QStringLiteral("ZeroW")},
        {"bidi marks", QString::fromUtf16(u"\u200fx\u200e\u061c"), QStringLiteral("x")},
        {"Turkish letters stay", QString::fromUtf16(u"  Çağrı Şimşek  "), QString::fromUtf16(u"Çağrı Şimşek")},
        {"only controls", QStringLiteral("\x01\x02\x1f"), QString()},
        {"a lone surrogate", QString(QChar(0xd83d)) + QStringLiteral("ok"), QStringLiteral("ok")},
    };
    for (const NameCase &c : cases) {
        EXPECT_EQ(DisplayName::clean(c.input), c.expected) << c.what;
    }
}

TEST(DisplayNameTest, CutsByCodePointsNeverInsideASurrogatePair) {
    // 23 letters then an emoji (two UTF-16 units): the 24th character is kept whole.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    const QString name = QString(23, u'a') + emoji + QStringLiteral("tail");
    EXPECT_EQ(DisplayName::clean(name), QString(23, u'a') + emoji);
    // 24 emoji are 48 units but 24 characters: all kept; a 25th is cut whole.
    EXPECT_EQ(DisplayName::clean(emoji.repeated(25)), emoji.repeated(24));
    EXPECT_EQ(DisplayName::clean(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    // A cut that ends on a space leaves none behind.
    EXPECT_EQ(DisplayName::clean(QStringLiteral("ab cd"), 3), QStringLiteral("ab"));
}

}  // namespace
}  // namespace kovrat
