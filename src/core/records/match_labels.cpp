/*
 * Turns gameplay ids into the Turkish texts for the screens by exact, case-sensitive lookup. The
 * label and the description come from two separate tables with the same ids, so a new gameplay
 * needs a row in both. PlayModes builds its cards from these two lookups.
 */
#include "core/records/match_labels.h"

#include <QMap>

namespace kovrat {

QString MatchLabels::gameplay_label(const QString &gameplay) {
    // Built on the first call and then shared by later calls, as is the table of descriptions.
    static const QMap<QString, QString> labels{
        {QStringLiteral("classic"), QStringLiteral("KLASİK")},
        {QStringLiteral("sniper"), QStringLiteral("SNIPER DÜELLOSU")},
        {QStringLiteral("turbo"), QStringLiteral("TURBO")},
        {QStringLiteral("ice"), QStringLiteral("BUZ ARENASI")},
        {QStringLiteral("dodgeball"), QStringLiteral("DODGEBALL")},
        {QStringLiteral("spacebounce"), QStringLiteral("SPACEBOUNCE")},
        {QStringLiteral("penalty"), QStringLiteral("PENALTI DÜELLOSU")},
        {QStringLiteral("arena"), QStringLiteral("ÇOK KALELİ ARENA")},
        {QStringLiteral("futsal"), QStringLiteral("FUTSAL")},
        {QStringLiteral("power"), QStringLiteral("POWER")},
        {QStringLiteral("split"), QStringLiteral("SPLIT")},
    };
    // An unknown id gets the classic label, so a missing row shows up as a wrong name and not as
    // an empty one.
    return labels.value(gameplay, QStringLiteral("KLASİK"));
}

QString MatchLabels::gameplay_description(const QString &gameplay) {
    static const QMap<QString, QString> descriptions{
        {QStringLiteral("classic"), QStringLiteral("Standart disk futbolu.")},
        {QStringLiteral("sniper"), QStringLiteral("1v1 · Üç kale · Takım sınırını koru.")},
        {QStringLiteral("turbo"), QStringLiteral("Daha hızlı diskler, daha sert şutlar. 1v1–5v5.")},
        {QStringLiteral("ice"), QStringLiteral("Kayarak yön değiştir. Top daha uzun yuvarlanır. 1v1–5v5.")},
        {QStringLiteral("dodgeball"),
         QStringLiteral("Rakibi şutla ele. Yarı sahanı koru. Üç raund kazanan galip.")},
        {QStringLiteral("spacebounce"), QStringLiteral("Dört tampon, güçlü sekmeler. Açını bul, golü at.")},
        {QStringLiteral("penalty"),
         QStringLiteral("1v1 · Üçer penaltı · Eşitlikte karşılıklı uzatma. 2,5 saniye hazırlık, düdükten sonra 8 "
                        "saniye atış.")},
        {QStringLiteral("arena"), QStringLiteral("4 oyuncu · Herkes tek · Kendi kaleni ve üç canını koru.")},
        {QStringLiteral("futsal"), QStringLiteral("28 × 16 m salon · Kontrollü paslar, düşük sekme · 1v1–5v5.")},
        {QStringLiteral("power"),
         QStringLiteral("Topu 1,5 saniye yakınında tut. Altın halka dolunca sonraki tek şut güçlenir. 1v1–5v5.")},
        {QStringLiteral("split"), QStringLiteral("Yetenek baloncuklarını topla ve kullan. 1v1–3v3.")},
    };
    // Unlike the label, an unknown id gives an empty text here.
    return descriptions.value(gameplay, QString());
}

// The arena has no teams, so `size` is ignored for it.
QString MatchLabels::room_format(const QString &gameplay, qint64 size) {
    if (gameplay == QLatin1String("arena")) {
        return QStringLiteral("4 OYUNCU · HERKES TEK");
    }
    // One arg() call replaces both places marked %1: size 3 gives "3v3".
    return QStringLiteral("%1v%1").arg(size);
}

}  // namespace kovrat
