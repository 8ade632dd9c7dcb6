#include "core/base/turkish_case.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

TEST(TurkishCaseTest, UpperCasesShownNamesByTurkishRules) {
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        // Stadium names, where the dotted and dotless i meet the rest of the alphabet.
        {QStringLiteral("Klasik Stadyum"), QStringLiteral("KLASİK STADYUM")},
        {QStringLiteral("Buz Işığı"), QStringLiteral("BUZ IŞIĞI")},
        {QStringLiteral("Gece Arenası"), QStringLiteral("GECE ARENASI")},
        {QStringLiteral("Çöl Kupası"), QStringLiteral("ÇÖL KUPASI")},
        {QStringLiteral("Yeşim Bahçesi"), QStringLiteral("YEŞİM BAHÇESİ")},
        // Mode and team names, and the outcome words.
        {QStringLiteral("Klasik"), QStringLiteral("KLASİK")},
        {QStringLiteral("Çok kaleli arena"), QStringLiteral("ÇOK KALELİ ARENA")},
        {QStringLiteral("Kırmızı"), QStringLiteral("KIRMIZI")},
        {QStringLiteral("Mavi"), QStringLiteral("MAVİ")},
        {QStringLiteral("Galibiyet"), QStringLiteral("GALİBİYET")},
        {QStringLiteral("Mağlubiyet"), QStringLiteral("MAĞLUBİYET")},
        // Capitals, digits, signs, an emoji (a surrogate pair) and the empty text pass as they are.
        {QStringLiteral("İZLEYİCİ · 3v3 ⚽ 😀"), QStringLiteral("İZLEYİCİ · 3V3 ⚽ 😀")},
        {QStringLiteral("i"), QStringLiteral("İ")},
        {QStringLiteral("ı"), QStringLiteral("I")},
        {QString(), QString()},
    };
    for (const auto &c : cases) EXPECT_EQ(TurkishCase::upper(c.input), c.expected) << c.input.toStdString();
}

}  // namespace
}  // namespace kovrat
