#include "shell/main_controller.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// The forfeit notice dates a match in Turkish time (UTC+3), past midnight into the next day and year.
TEST(RecoveryTextsTest, MatchDatesAreTurkishTime) {
    const struct {
        qint64 at;
        const char16_t *text;
    } cases[] = {
        {0, u"01.01.1970 · 03:00 (TSİ)"},
        {1798756200, u"01.01.2027 · 01:30 (TSİ)"},  // 31 December 2026, 22:30 UTC
        {1700000000, u"15.11.2023 · 01:13 (TSİ)"},
    };
    for (const auto &c : cases) EXPECT_EQ(MainController::match_date(c.at), QString::fromUtf16(c.text)) << c.at;
}

// A server's unknown code reaches the status line as itself: it comes cleaned and cut, known texts unchanged.
TEST(RecoveryTextsTest, ServerTextsAreCleanedAndCut) {
    EXPECT_EQ(MainController::server_text(u"Odada boş yer yok."_qs), u"Odada boş yer yok."_qs);
    EXPECT_EQ(MainController::server_text(u"KOD\u202E_TERS\u0007\nİKİ"_qs), u"KOD_TERS İKİ"_qs);
    EXPECT_EQ(MainController::server_text(QString(1000, u'X')).size(), 160);
    EXPECT_EQ(MainController::server_text(u"\u200B\n\t"_qs), QString());
}

}  // namespace
}  // namespace kovrat
