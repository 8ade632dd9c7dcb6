/*
 * Describes the cards of the play menu and sorts mode ids into groups. A fixed table supplies the
 * main cards, while the fun cards are generated from the gameplay list in GameConfig with texts
 * from MatchLabels. room_modes() is the shared filter: fun_modes(), family() and valid_last_mode()
 * all build on it, so a change there reaches all three.
 */
#include "core/records/play_modes.h"

#include "core/records/match_labels.h"
#include "core/sim/game_config.h"

namespace kovrat {
namespace {

// The texts hold Turkish letters and signs such as "›", so they are decoded as UTF-8. Every card
// made here is enabled.
QVariantMap card(const char *id, const char *title, const char *detail, const char *button, const char *node,
                 const char *skin) {
    return {{QStringLiteral("id"), QString::fromUtf8(id)},         {QStringLiteral("title"), QString::fromUtf8(title)},
            {QStringLiteral("detail"), QString::fromUtf8(detail)}, {QStringLiteral("button"), QString::fromUtf8(button)},
            {QStringLiteral("node"), QString::fromUtf8(node)},     {QStringLiteral("skin"), QString::fromUtf8(skin)},
            {QStringLiteral("enabled"), true}};
}

}  // namespace

// The order here is the order that available() returns. The "event" entry is disabled and has no
// detail, button, node or skin, so code that reads the table directly must not expect these
// members.
const QVariantList PlayModes::ENTRIES{
    card("quick", "EŞLEŞME", "1v1 · 2v2 · 3v3", "MAÇ MODU SEÇ  ›", "PlayQuick", "nova"),
    card("bots", "BOTLARLA OYNA", "Takım boyutu ve zorluk seçimi", "BOT MAÇI  ›", "PlayBots", "royal"),
    card("rooms", "ÖZEL ODA", "Kendi kuralların, kendi stadyumun", "ODA KUR / KATIL  ›", "PlayRooms", "turkey"),
    card("practice", "ANTRENMAN", "Botsuz, süresiz serbest saha", "SERBEST SAHA  ›", "PlayTraining", "aurora"),
    card("fun", "EĞLENCE MODLARI", "Sniper, Futsal, Power ve daha fazlası", "MODLARI KEŞFET  ›", "PlayFun", "aurora"),
    card("ranked", "DERECELİ", "1v1 · Lig yolculuğu · Gerçek rakipler", "DERECELİYE GİR  ›", "PlayRanked", "royal"),
    QVariantMap{{QStringLiteral("id"), QStringLiteral("event")},
                {QStringLiteral("title"), QStringLiteral("ETKİNLİK")},
                {QStringLiteral("enabled"), false}},
    card("cup", "PAZAR KUPASI", "Her pazar · 1v1 ve3v3 eleme kupaları", "KUPALARI GÖR  ›", "PlayCup", "royal"),
};

QVariantList PlayModes::available() {
    QVariantList out;
    for (const QVariant &entry : ENTRIES) {
        // QVariantMap copies are values, so a caller that changes one leaves the table untouched.
        if (entry.toMap().value(QStringLiteral("enabled")).toBool()) out.append(QVariantMap(entry.toMap()));
    }
    return out;
}

QStringList PlayModes::room_modes() {
    QStringList out = GameConfig::GAMEPLAY_MODES;
    // Works on a copy, so the list in GameConfig keeps "arena".
    out.removeAll(QStringLiteral("arena"));
    return out;
}

QVariantList PlayModes::fun_modes() {
    static const QStringList SKINS{"nova", "royal", "aurora", "turkey"};
    QVariantList out;
    qsizetype position = 0;
    for (const QString &id : room_modes()) {
        // "classic" is skipped before `position` moves on, so it uses up no skin and the cards go
        // through the skins without a gap.
        if (id == QLatin1String("classic")) continue;
        // The sniper card has its own title and detail, which differ from the MatchLabels texts.
        const bool sniper = id == QLatin1String("sniper");
        out.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("title"), sniper ? QStringLiteral("SNIPER") : MatchLabels::gameplay_label(id)},
            {QStringLiteral("detail"), sniper ? QStringLiteral("1v1 · Her uçta üç kale · Orta kale daha geniş.")
                                              : MatchLabels::gameplay_description(id)},
            {QStringLiteral("button"), QStringLiteral("ODA OLUŞTUR  ›")},
            {QStringLiteral("node"), QStringLiteral("Fun_") + id},
            {QStringLiteral("skin"), SKINS[position % SKINS.size()]},
            {QStringLiteral("enabled"), true},
        });
        ++position;
    }
    return out;
}

// Everything not matched falls into "main", including "classic", "arena" and unknown ids. A single
// fun gameplay such as "turbo" belongs to the same family as the "fun" card, as long as
// room_modes() lists it.
QString PlayModes::family(const QString &id) {
    if (id == QLatin1String("bots") || id == QLatin1String("rooms") || id == QLatin1String("practice")) {
        return QStringLiteral("custom");
    }
    if (id == QLatin1String("fun") || (id != QLatin1String("classic") && room_modes().contains(id))) {
        return QStringLiteral("fun");
    }
    return QStringLiteral("main");
}

// Accepts the listed menu ids and single fun gameplays. "classic" and "arena" are refused, the
// first by name and the second because room_modes() removes it; MENU_MODES also leaves out "fun"
// and "event".
bool PlayModes::valid_last_mode(const QString &id) {
    static const QStringList MENU_MODES{"quick", "ranked", "cup", "rooms", "bots", "practice"};
    return MENU_MODES.contains(id) || (id != QLatin1String("classic") && room_modes().contains(id));
}

}  // namespace kovrat
