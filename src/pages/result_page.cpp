/*
 * Lays out a finished match as a hero panel above three tabs, all built once from a copy of the
 * inputs. The constructor builds the hero and every section first and then calls select_tab(),
 * which only shows and hides what already exists. Three parts change later: set_ranked_line(),
 * set_experience() and render_friends() fill widgets that exist only for certain results, and each
 * returns at once when its widget was not made. Much of the shown text is also kept in string
 * lists, so those lists have to follow the labels. User actions leave the page as signals.
 */
#include "pages/result_page.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/game_config.h"
#include "core/records/match_journal.h"
#include "core/records/match_rewards.h"
#include "core/records/match_labels.h"
#include "match/replay/moment_replay.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

namespace kovrat {

namespace {

const QColor GOLD(0xe4, 0xc7, 0x7e);
const QColor PALE_RED(0xf0, 0x8a, 0x8a);
const QColor CYAN(0x6f, 0xe3, 0xf0);
const QColor MUTED(0x9d, 0xb0, 0xcc);

// The two strings point at literals, so copying an Outcome is cheap and nothing has to be freed.
// They hold UTF-8 and need QString::fromUtf8() before display.
struct Outcome {
    const char *word;
    const char *heading;
    QColor accent;
};

// Anything the journal reports other than a win or a loss falls through to the draw, so there is
// always a heading and a colour to show.
Outcome outcome_of(const QVariantMap &entry) {
    const QString word = MatchJournal::outcome(entry);
    if (word == QLatin1String("Galibiyet")) {
        return {"Galibiyet", "GALİBİYET", GOLD};
    }
    if (word == u"Mağlubiyet") {
        return {"Mağlubiyet", "MAĞLUBİYET", PALE_RED};
    }
    return {"Beraberlik", "BERABERLİK", CYAN};
}

// Records the text and draws it in one step, which keeps `lines` in the order of the labels. Text
// that is set on the returned label later does not reach the list; the caller has to update the
// entry too, as set_ranked_line() does.
QLabel *add(QStringList &lines, QBoxLayout *parent, const QString &text, int size = 19, const QColor &color = MUTED) {
    lines.append(text);
    return PageKit::label(parent, text, size, color);
}

}  // namespace

// The ids name the tabs, their buttons and their sections. The order is tied to the caption array
// in the constructor, so a new or moved id needs the same change there, and an id other than the
// first two is built as highlights.
const QStringList ResultPage::TABS{QStringLiteral("summary"), QStringLiteral("players"), QStringLiteral("highlights")};

// The inputs are copied, but the kit is held by reference and must outlive the page.
ResultPage::ResultPage(const Inputs &page_inputs, const PageKit &page_kit, const PageKit::Frame &frame)
    : QObject(frame.root), inputs(page_inputs), kit(page_kit) {
    _hero(frame.page);
    QHBoxLayout *tab_row = PageKit::row(frame.page);
    // Read by the same index as TABS; it must have at least as many entries, in the same order.
    const char *captions_of_tabs[] = {"ÖZET", "OYUNCULAR", "GOL ANLARI"};
    for (int i = 0; i < TABS.size(); ++i) {
        const QString id = TABS[i];
        QPushButton *button = kit.button(tab_row, QString::fromUtf8(captions_of_tabs[i]), [this, id] { select_tab(id); });
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("ResultTab_") + id);
        tab_buttons.insert(id, button);
        auto *column_widget = new QWidget;
        column_widget->setObjectName(QStringLiteral("ResultSection_") + id);
        auto *column = new QVBoxLayout(column_widget);
        frame.page->addWidget(column_widget);
        sections.insert(id, column_widget);
        if (id == QLatin1String("summary")) {
            _summary(column);
        } else if (id == QLatin1String("players")) {
            _players(column);
        } else {
            _highlights(column);
        }
    }
    kit.button(frame.footer, QStringLiteral("MAÇ KARTINI PAYLAŞ  ›"), [this] { emit share_requested(); })
        ->setObjectName(QStringLiteral("ShareResult"));
    const QVariantMap result = inputs.result;
    // A cup result wins over a queue result: with both flags set the button leads back to the cup.
    // All three captions emit the same close_requested(), so the receiver has to tell the cases
    // apart itself.
    const QString back = result.value(QStringLiteral("cup")).toBool()     ? QStringLiteral("‹ KUPAYA DÖN")
                         : result.value(QStringLiteral("queue")).toBool() ? QStringLiteral("TEKRAR OYNA  ›")
                                                                          : QStringLiteral("‹ Lobiye dön");
    kit.button(frame.footer, back, [this] { emit close_requested(); })->setObjectName(QStringLiteral("CloseResult"));
    // Comes last because it hides sections, checks buttons and starts or stops the replay, which
    // must all exist by now. Its tab_selected() is emitted inside the constructor, before a caller
    // can connect to the new page.
    select_tab(inputs.tab);
}

void ResultPage::_hero(QBoxLayout *page) {
    const QVariantMap entry = inputs.result.value(QStringLiteral("entry")).toMap();
    const Outcome outcome = outcome_of(entry);
    QVBoxLayout *panel = PageKit::card(page);
    add(hero, panel, QString::fromUtf8(outcome.heading), 44, outcome.accent)->setObjectName(QStringLiteral("ResultHeading"));
    // The presence of the key decides, not its value. An arena match shows the word "ARENA" in
    // place of the score and gets no "ResultScore" label.
    const bool arena = entry.contains(QStringLiteral("arena_result"));
    if (arena) {
        add(hero, panel, QStringLiteral("ARENA"), 40, QColor(0xf2, 0xf6, 0xff));
    } else {
        add(hero, panel,
            QStringLiteral("KIRMIZI   %1  –  %2   MAVİ")
                .arg(entry.value(QStringLiteral("red")).toLongLong())
                .arg(entry.value(QStringLiteral("blue")).toLongLong()),
            40, QColor(0xf2, 0xf6, 0xff))
            ->setObjectName(QStringLiteral("ResultScore"));
    }
    // The detail lines sit in a widget of their own so that select_tab() can hide them on the
    // highlights tab while the heading and the score stay visible.
    details = new QWidget;
    details->setObjectName(QStringLiteral("ResultHeroDetails"));
    auto *lines = new QVBoxLayout(details);
    panel->addWidget(details);
    const qint64 seconds = entry.value(QStringLiteral("seconds")).toLongLong();
    const QString format = MatchLabels::room_format(arena ? QStringLiteral("arena") : QString(),
                                                   entry.value(QStringLiteral("size")).toLongLong());
    // Minutes and seconds are padded to two digits: 125 seconds give 02:05. Minutes are not split
    // into hours, so 3660 seconds give 61:00.
    add(hero, lines,
        QStringLiteral("%1 · %2:%3 · %4")
            .arg(format)
            .arg(seconds / 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'))
            .arg(entry.value(QStringLiteral("source")).toString() == QLatin1String("training")
                     ? QStringLiteral("Bot antrenmanı")
                     : QStringLiteral("Çevrimiçi maç")));
    if (inputs.result.value(QStringLiteral("ranked")).toBool()) {
        ranked = add(hero, lines, inputs.ranked_line, 19, GOLD);
        // Remembers where the line just added stands in `hero`, so that set_ranked_line() can
        // replace that entry. Lines added after it do not move it; inserting one before it would.
        ranked_index = int(hero.size()) - 1;
        ranked->setObjectName(QStringLiteral("ResultRankedLine"));
    }
    if (inputs.result.value(QStringLiteral("finish_reason")).toString() == QLatin1String("forfeit")) {
        add(hero, lines, QStringLiteral("HÜKMEN SONUÇ · Oyuncu 30 saniyede geri dönmedi."));
    }
    if (entry.contains(QStringLiteral("stats"))) {
        // The list holds goals first and assists second. value() yields an invalid variant past
        // the end, which reads as 0, so a short list still gives a complete line.
        const QVariantList stats = entry.value(QStringLiteral("stats")).toList();
        add(hero, lines, QStringLiteral("Katkın  ·  %1 gol  ·  %2 asist").arg(stats.value(0).toLongLong()).arg(stats.value(1).toLongLong()));
    }
    const QVariantMap &result = inputs.result;
    // The label is made only for a queue or ranked match outside a cup that carries a server match
    // id, the id set_experience() compares with. It is created directly rather than through add(),
    // so it is not part of hero_lines(), and it stays hidden until a fitting record arrives.
    if (!result.value(QStringLiteral("server_match")).toString().isEmpty() && !result.value(QStringLiteral("cup")).toBool() &&
        (result.value(QStringLiteral("queue")).toBool() || result.value(QStringLiteral("ranked")).toBool())) {
        experience = PageKit::label(lines, QString(), 19, GOLD);
        experience->setObjectName(QStringLiteral("MatchExperience"));
        experience->hide();
    }
}

void ResultPage::set_ranked_line(const QString &text) {
    if (!ranked) return;
    ranked->setText(text);
    // The hero lines are what the page shows: the ranked line's entry follows its label.
    if (ranked_index >= 0) hero[ranked_index] = text;
}

// An empty record, or one that belongs to another match, hides the line again. The old text is
// left in the hidden label, and it is rewritten before the line next counts as shown for this
// match.
void ResultPage::set_experience(const QVariantMap &record) {
    if (!experience) return;
    const QString match = inputs.result.value(QStringLiteral("server_match")).toString();
    const bool ours = !record.isEmpty() && record.value(QStringLiteral("match")).toString() == match;
    experience->setVisible(ours);
    if (ours) {
        experience->setText(QStringLiteral("+%1 XP  ·  Seviye %2")
                                .arg(record.value(QStringLiteral("earned")).toLongLong())
                                .arg(record.value(QStringLiteral("level")).toLongLong()));
    }
}

void ResultPage::_summary(QBoxLayout *column) {
    const QVariantMap &result = inputs.result;
    // Coins are shown for plain queue matches only; a cup or ranked flag removes the section and
    // leaves `coins` null. The text is a placeholder until the caller replaces it through
    // coin_line().
    if (result.value(QStringLiteral("queue")).toBool() && !result.value(QStringLiteral("cup")).toBool() &&
        !result.value(QStringLiteral("ranked")).toBool()) {
        PageKit::label(column, QStringLiteral("Saflaştırılmış Disk"), 24, GOLD);
        coins = PageKit::label(column, QStringLiteral("Ödül kaydı bekleniyor…"), 22, QColor(0xf2, 0xf6, 0xff));
        coins->setObjectName(QStringLiteral("ResultCoins"));
        kit.button(column, QStringLiteral("YENİLE"), [this] { emit coins_refresh_requested(); })
            ->setObjectName(QStringLiteral("ResultCoinsRefresh"));
    }
    PageKit::label(column, QStringLiteral("MAÇ HATIRALARI"), 24, GOLD);
    const QVariantMap entry = inputs.result.value(QStringLiteral("entry")).toMap();
    // From here the checks run from the broadest reason to the narrowest, and each one ends the
    // section, so the player reads a single explanation for missing badges: not saved, then
    // training, then too short.
    if (!inputs.result.value(QStringLiteral("saved")).toBool()) {
        add(summary, column, QStringLiteral("Sonuç kaydedilemedi; yeni rozet verilmedi."));
        return;
    }
    if (entry.value(QStringLiteral("source")).toString() == QLatin1String("training")) {
        add(summary, column, QStringLiteral("Başarı rozetleri çevrimiçi maçlarda açılır."));
        return;
    }
    // A match of 59 seconds stops here; one of exactly 60 goes on.
    if (entry.value(QStringLiteral("seconds")).toLongLong() < 60) {
        add(summary, column, QStringLiteral("Rozet ilerlemesi için en az 60 saniye süren bir çevrimiçi maçı tamamla."));
        return;
    }
    // The totals come from the whole history that was passed in, while the badges below come from
    // this result alone.
    const QVariantMap progress = MatchRewards::progress(inputs.history);
    add(summary, column, QStringLiteral("%1 tamamlanan maç · %2 galibiyet")
                             .arg(progress.value(QStringLiteral("matches")).toLongLong())
                             .arg(progress.value(QStringLiteral("wins")).toLongLong()));
    const QVariantList rewards = inputs.result.value(QStringLiteral("rewards")).toList();
    if (rewards.isEmpty()) {
        add(summary, column, QStringLiteral("Maç hatıran kaydedildi. Sonraki hedef: 10 maç veya 5 galibiyet."));
    }
    for (const QVariant &badge : rewards) {
        // BADGES and BADGE_LABELS are parallel lists: the position of the badge id in the first
        // picks its label in the second.
        const qsizetype index = CosmeticCatalog::BADGES.indexOf(badge.toString());
        add(summary, column, QStringLiteral("YENİ ROZET  ·  ") + CosmeticCatalog::BADGE_LABELS.value(index), 19, GOLD);
    }
    add(summary, column, QStringLiteral("Rozetler bu cihazdaki koleksiyonunda açılır."));
}

// `friends` is set only when the entry's source is "server". For any other source it stays null,
// which makes render_friends() do nothing.
void ResultPage::_players(QBoxLayout *column) {
    PageKit::label(column, QStringLiteral("BİRLİKTE OYNADIKLARIN"), 24, GOLD);
    const QVariantMap entry = inputs.result.value(QStringLiteral("entry")).toMap();
    if (entry.value(QStringLiteral("source")).toString() != QLatin1String("server")) {
        PageKit::label(column, QStringLiteral("Bu antrenmanda sosyal oyuncu listesi yok."), 19, MUTED);
        return;
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("ResultFriends"));
    friends = new QVBoxLayout(list);
    friends->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list);
}

// Rebuilds the whole list on each call, so it can be repeated whenever the social view changes.
// Rows come from the roster, while the social data only supplies accounts and button states; a
// player it does not know still gets a row, with the button disabled.
void ResultPage::render_friends(const QVariantMap &social, const QString &own_actor, bool available) {
    if (!friends) return;
    // takeAt() hands over the layout item, which is deleted here. The row widget goes through
    // deleteLater(), so a redraw set off by one of its own buttons does not destroy that button
    // while its click is still being handled.
    while (QLayoutItem *item = friends->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }
    friend_texts.clear();
    const auto accounts_in = [&](const char *key) {
        QStringList found;
        for (const QVariant &row : social.value(QString::fromLatin1(key)).toList()) {
            found.append(row.toMap().value(QStringLiteral("account")).toString());
        }
        return found;
    };
    QHash<QString, QString> account_of;
    for (const QVariant &row : social.value(QStringLiteral("players")).toList()) {
        const QVariantMap player = row.toMap();
        const QString account = player.value(QStringLiteral("account")).toString();
        static const QRegularExpression HEX32(QStringLiteral("^[0-9a-f]{32}$"));
        // Only accounts of exactly 32 lowercase hex digits are kept. An actor with any other value
        // has no entry in the map, gets an empty account below and so cannot be sent a request.
        if (HEX32.match(account).hasMatch()) account_of.insert(player.value(QStringLiteral("actor")).toString(), account);
    }
    const QStringList mates = accounts_in("friends"), sent = accounts_in("sent"), asked = accounts_in("requests");
    const QVariantMap roster = inputs.result.value(QStringLiteral("roster")).toMap();
    for (auto it = roster.cbegin(); it != roster.cend(); ++it) {
        const QVariantMap member = it.value().toMap();
        // A missing team reads as 2, which is neither playing side, so the member is skipped like
        // a spectator.
        const int team = member.value(QStringLiteral("team"), 2).toInt();
        if (it.key() == own_actor || (team != 0 && team != 1)) continue;
        QString name = member.value(QStringLiteral("name")).toString();
        if (name.isEmpty()) name = QStringLiteral("Oyuncu");
        name = name.left(24);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("ResultFriend"));
        row->setStyleSheet(QStringLiteral("QWidget#ResultFriend { border: 2px solid %1; border-radius: 8px; }")
                               .arg(team == 0 ? PALE_RED.name() : QColor(0x6f, 0x9d, 0xf0).name()));
        auto *line = new QHBoxLayout(row);
        // A button's text is never read as rich text: the name another player chose is shown as written.
        const QString actor = it.key();
        QPushButton *who = kit.button(line, name, [this, actor] { emit player_requested(actor); });
        who->setObjectName(QStringLiteral("ResultFriendName"));
        who->setFlat(true);
        const QString account = account_of.value(actor);
        // The checks run from weakest to strongest and the last match wins. An account found in
        // both "sent" and "requests" ends as "accept", so the player can answer the request
        // instead of seeing a disabled button.
        QString state = QStringLiteral("request");
        if (mates.contains(account)) state = QStringLiteral("friend");
        if (sent.contains(account)) state = QStringLiteral("sent");
        if (asked.contains(account)) state = QStringLiteral("accept");
        const QString caption = state == u"friend"   ? QStringLiteral("ARKADAŞIN")
                                : state == u"sent"   ? QStringLiteral("İSTEK GÖNDERİLDİ")
                                : state == u"accept" ? QStringLiteral("KABUL ET")
                                                     : QStringLiteral("ARKADAŞ EKLE");
        QPushButton *action = kit.button(line, caption, [this, state, account] { emit friend_action(state, account); });
        action->setObjectName(QStringLiteral("ResultFriendAction"));
        // "friend" and "sent" only inform, so their buttons stay disabled even when the social
        // service is available.
        action->setEnabled(available && !account.isEmpty() && (state == u"request" || state == u"accept"));
        friends->addWidget(row);
        friend_texts.append(name + QStringLiteral("  ·  ") + caption);
    }
    if (friend_texts.isEmpty()) {
        friends->addWidget(new QLabel(QStringLiteral("Bu maçta eklenebilecek oyuncu yok.")));
        friend_texts.append(QStringLiteral("Bu maçta eklenebilecek oyuncu yok."));
    }
}

// Without clips it returns before the replay is made, so `moment_replay` stays null; select_tab()
// checks for that.
void ResultPage::_highlights(QBoxLayout *column) {
    PageKit::label(column, QStringLiteral("GOL TEKRARI"), 24, GOLD);
    if (inputs.clips.empty()) {
        PageKit::label(column, QStringLiteral("Bu maçta kaydedilmiş gol anı yok."), 19, MUTED);
        return;
    }
    QLabel *caption = PageKit::label(column, QString(), 20, QColor(0xf2, 0xf6, 0xff));
    caption->setObjectName(QStringLiteral("GoalReplayCaption"));
    moment_replay = new MomentReplay;
    moment_replay->setObjectName(QStringLiteral("GoalReplay"));
    column->addWidget(moment_replay);
    MomentReplay *replay = moment_replay;
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    QHBoxLayout *buttons = PageKit::row(column);
    for (const GoalClip &clip : inputs.clips) {
        const QString name = inputs.scorer_name ? inputs.scorer_name(clip) : QString();
        const QString text = QStringLiteral("%1  ·  %2–%3").arg(name).arg(clip.score[0]).arg(clip.score[1]);
        QString full = text;
        // An own goal hides the distance even when it was also a long goal. The distance keeps one
        // decimal: 12.34 becomes "12.3 m".
        if (clip.own_goal) {
            full += QStringLiteral("  ·  Kendi kalesine");
        } else if (clip.long_goal) {
            full += QStringLiteral("  ·  %1 m").arg(clip.distance, 0, 'f', 1);
        }
        captions.append(text);
        // The clip and the caption are captured by value, so each button keeps its own after the
        // loop has moved on.
        QPushButton *button = kit.button(buttons, text, [caption, full, replay, clip] {
            caption->setText(full);
            replay->select(clip);
        });
        button->setCheckable(true);
        group->addButton(button);
        // True for the first clip only. It is selected here so that the caption and the replay
        // have content before any button is pressed.
        if (group->buttons().size() == 1) {
            button->setChecked(true);
            caption->setText(full);
            replay->select(clip);
        }
    }
    // Not part of the exclusive group, so pausing leaves the chosen goal's button checked.
    kit.button(buttons, QStringLiteral("Duraklat / Oynat"), [replay] { replay->active = !replay->active; })
        ->setObjectName(QStringLiteral("GoalReplayPause"));
}

// An unknown id, including an empty one, falls back to the summary, and the signal carries the tab
// really shown.
void ResultPage::select_tab(const QString &tab) {
    current_tab = TABS.contains(tab) ? tab : QStringLiteral("summary");
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        it.value()->setVisible(it.key() == current_tab);
        // Sets every button, the pressed one included: a checkable button toggles when clicked, so
        // pressing the open tab would otherwise leave it unchecked.
        tab_buttons.value(it.key())->setChecked(it.key() == current_tab);
    }
    if (details) {
        details->setVisible(current_tab != QLatin1String("highlights"));
    }
    if (moment_replay) {
        // The replay runs only while its tab is shown; elsewhere it holds its picture.
        moment_replay->set_processing(current_tab == QLatin1String("highlights"));
    }
    emit tab_selected(current_tab);
}

QStringList ResultPage::hero_lines() const { return hero; }
QStringList ResultPage::summary_lines() const { return summary; }
// These are the short button captions, without the own-goal or distance ending that the replay
// caption adds.
QStringList ResultPage::highlight_captions() const { return captions; }

}  // namespace kovrat
