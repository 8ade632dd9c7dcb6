/*
 * Holds the game's fixed cosmetic ids and their Turkish display names, and answers lookups on them
 * by category. Ids and names are kept in separate lists that are matched only by position, so the
 * two lookups must be given the same category and read at the same index. The lists are built at
 * program start and never change afterwards; each lookup copies them into its own table on its
 * first call.
 */
#include "core/catalog/builtin_cosmetics.h"

#include <QHash>

namespace kovrat {

// Index 0 is the disc that FREE grants. An entry inserted here needs its name inserted at the same
// index in DISK_LABELS, or each later disc shows its neighbour's name.
const QStringList BuiltinCosmetics::DISKS{"plain", "turkey", "germany", "brazil", "japan", "argentina", "france",
                                         "italy", "aurora", "nova", "carbon", "royal", "solar", "circuit",
                                         "glacier", "obsidian", "phoenix", "orbit", "lotus", "storm"};
// QString decodes these literals as UTF-8, so the file must stay saved in that encoding for the
// Turkish letters to survive.
const QStringList BuiltinCosmetics::DISK_LABELS{
    "Takım rengi", "Türkiye", "Almanya",     "Brezilya",       "Japonya",    "Arjantin",        "Fransa",
    "İtalya",      "Aurora",  "Nova",        "Karbon",         "Kraliyet",   "Güneş Hanedanı", "Siber Devre",
    "Buzul Muhafızı", "Obsidyen", "Anka",    "Yörünge",        "Lotus",      "Fırtına"};
const QStringList BuiltinCosmetics::BALLS{"classic", "neon",  "sunset", "ice",      "gold", "mint",  "ember",
                                         "violet",  "ocean", "rose",   "sapphire", "lava", "pearl", "graphite"};
// Names need not translate the id: "violet" at index 7 is shown as "Ametist".
const QStringList BuiltinCosmetics::BALL_LABELS{"Klasik", "Neon",    "Gün batımı", "Buz",  "Altın", "Nane", "Kor",
                                               "Ametist", "Okyanus", "Gül",       "Safir", "Lav",  "İnci", "Grafit"};
const QStringList BuiltinCosmetics::ARENAS{"classic", "midnight", "desert", "frost", "jade", "volcano", "royalnight"};
const QStringList BuiltinCosmetics::ARENA_LABELS{"Klasik Stadyum", "Gece Arenası",    "Çöl Kupası",     "Buz Işığı",
                                                "Yeşim Bahçesi",  "Volkan Arenası", "Kraliyet Gecesi"};
const QStringList BuiltinCosmetics::CELEBRATIONS{"pulse",  "rays",      "confetti",   "tornado", "moonwalk",
                                                "slalom", "somersault", "victorylap", "dance"};
const QStringList BuiltinCosmetics::CELEBRATION_LABELS{"Zafer halkası",   "Yıldız patlaması", "Konfeti",
                                                      "Kasırga dönüşü",  "Ay yürüyüşü",      "Slalom yıldızı",
                                                      "Takla şöleni",    "Zafer turu",       "Ritim ustası"};
// "none" is an ordinary entry with its own name, "İzsiz", so code that walks the list meets it
// like the rest.
const QStringList BuiltinCosmetics::TRAILS{"none", "comet", "ember", "frost", "ion", "petals"};
const QStringList BuiltinCosmetics::TRAIL_LABELS{"İzsiz",           "Kuyruklu yıldız", "Kor adımlar",
                                                "Buz kristalleri", "İyon akışı",      "Kiraz yaprakları"};
const QStringList BuiltinCosmetics::IMPACTS{"none", "spark", "lightning", "star", "shatter"};
const QStringList BuiltinCosmetics::IMPACT_LABELS{"Doğal vuruş", "Kıvılcım", "Şimşek çarpması", "Yıldız vuruşu",
                                                 "Kristal kırılması"};
const QStringList BuiltinCosmetics::GOALS{"none", "supernova", "fireworks", "blizzard", "lotusbloom", "vortex"};
const QStringList BuiltinCosmetics::GOAL_LABELS{"Klasik gol",    "Süpernova",    "Havai fişek",
                                               "Kar fırtınası", "Lotus çiçeği", "Girdap"};
const QStringList BuiltinCosmetics::TIFOS{"none", "crest", "stripes", "thunder", "galaxy", "phoenix"};
const QStringList BuiltinCosmetics::TIFO_LABELS{"Koreografi yok",  "Tribün Arması",   "Zafer Şeritleri",
                                               "Gök Gürültüsü",   "Galaksi Tribünü", "Anka Kanatları"};
// Badges can be looked up by category, but "badge" is absent from MARKET_CATEGORIES and FREE.
const QStringList BuiltinCosmetics::BADGES{"starter", "debut", "victor", "regular", "champion"};
const QStringList BuiltinCosmetics::BADGE_LABELS{"Kulüp arması", "İlk düdük", "Zafer", "Müdavim", "Şampiyon"};

const QStringList BuiltinCosmetics::MARKET_CATEGORIES{"disk",  "ball",   "arena", "celebration",
                                                     "trail", "impact", "goal",  "tifo"};
// Each id here also stands in DISKS; is_flag_disk relies on this list because these ids carry no
// "flag_" prefix.
const QStringList BuiltinCosmetics::BUILTIN_FLAG_DISKS{"turkey", "germany", "brazil", "japan",
                                                      "argentina", "france", "italy"};
// The market categories without disk, ball and arena.
const QStringList BuiltinCosmetics::FLAIR_KINDS{"celebration", "trail", "impact", "goal", "tifo"};
// One "category:id" entry per market category, each naming the first id of its list. The prefix is
// needed because ids repeat between categories: "classic" is both a ball and an arena.
const QStringList BuiltinCosmetics::FREE{"disk:plain", "ball:classic", "arena:classic", "celebration:pulse",
                                        "trail:none", "impact:none", "goal:none", "tifo:none"};

// Takes the bare category name, such as "trail"; an unknown one gives an empty list. The first
// call must come after this file's lists are constructed, so not from another file's static
// initialiser, because the table keeps the copies it takes then.
QStringList BuiltinCosmetics::builtin_ids(const QString &category) {
    static const QHash<QString, QStringList> ids{
        {QStringLiteral("disk"), DISKS},     {QStringLiteral("ball"), BALLS},
        {QStringLiteral("arena"), ARENAS},   {QStringLiteral("celebration"), CELEBRATIONS},
        {QStringLiteral("trail"), TRAILS},   {QStringLiteral("impact"), IMPACTS},
        {QStringLiteral("goal"), GOALS},     {QStringLiteral("tifo"), TIFOS},
        {QStringLiteral("badge"), BADGES},
    };
    return ids.value(category);
}

// Has the same keys as builtin_ids, so a new category must be added to both. For example, index 2
// of "goal" is "fireworks" there and "Havai fişek" here.
QStringList BuiltinCosmetics::builtin_labels(const QString &category) {
    static const QHash<QString, QStringList> labels{
        {QStringLiteral("disk"), DISK_LABELS},     {QStringLiteral("ball"), BALL_LABELS},
        {QStringLiteral("arena"), ARENA_LABELS},   {QStringLiteral("celebration"), CELEBRATION_LABELS},
        {QStringLiteral("trail"), TRAIL_LABELS},   {QStringLiteral("impact"), IMPACT_LABELS},
        {QStringLiteral("goal"), GOAL_LABELS},     {QStringLiteral("tifo"), TIFO_LABELS},
        {QStringLiteral("badge"), BADGE_LABELS},
    };
    return labels.value(category);
}

// Expects the id without its category: "turkey" passes through the list and "flag_x" through the
// prefix, while "disk:turkey" fails both. The prefix test is case-sensitive and does not check
// that such a disc exists.
bool BuiltinCosmetics::is_flag_disk(const QString &id) {
    return BUILTIN_FLAG_DISKS.contains(id) || id.startsWith(QLatin1String("flag_"));
}

}  // namespace kovrat
