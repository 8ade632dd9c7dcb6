// Sections: building and navigation · render · the bracket · the clock
#include "menu/weekly_cup_panel.h"

#include "kit/ui/boutique_style.h"
#include "services/weekly_cup_client.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// Added to an epoch second before it is formatted as UTC, so the printed clock reads Turkish time
// on a machine in another zone: a start at 16:00 UTC shows as 19:00, and one at 22:30 UTC as 01:30
// of the next day.
constexpr qint64 TURKISH_OFFSET_S = 10800;

// The id prefix alone tells a test cup from a Sunday cup; an event without an id counts as a
// Sunday cup.
bool is_test(const QVariantMap &event) { return event.value("id").toString().startsWith(QLatin1String("test-")); }

// An entry is a key into the event's "entries" map. An unknown key falls through the empty maps to
// an empty name, not an error.
QString entry_name(const QVariantMap &event, const QString &entry) {
    return event.value("entries").toMap().value(entry).toMap().value("name").toString();
}

}  // namespace

// --- building and navigation ---

WeeklyCupPanel::WeeklyCupPanel(QWidget *parent) : QWidget(parent), frames(new QTimer(this)) {
    setObjectName(QStringLiteral("WeeklyCupPanel"));
    // Ten looks per second keep the shown second at most about a tenth behind the server's, while
    // tick() rewrites the texts only when that second has changed.
    frames->setInterval(100);
    connect(frames, &QTimer::timeout, this, &WeeklyCupPanel::tick);
}

WeeklyCupPanel::~WeeklyCupPanel() { _leave(); }

// Call it once per panel: it installs the layout on the panel, and Qt refuses a second one. Until
// then there is no body and render() returns at once. A null client is allowed and leads to the
// "unavailable" text.
void WeeklyCupPanel::configure(WeeklyCupClient *client, const QString &appearance) {
    service = client;
    skin = appearance.isEmpty() ? QStringLiteral("plain") : appearance;
    auto *column = new QVBoxLayout(this);
    auto *navigation = new QHBoxLayout;
    column->addLayout(navigation);
    // The navigation buttons belong to the panel, not to the body, so render() can run inside
    // their click handlers without deleting the button that was pressed.
    auto *single = _button(QStringLiteral("BİREYSEL · 1v1"), this, [this] {
        format = 1;
        render();
    });
    single->setObjectName(QStringLiteral("CupSingles"));
    navigation->addWidget(single);
    auto *teams = _button(QStringLiteral("TAKIM · 3v3"), this, [this] {
        format = 3;
        render();
    });
    teams->setObjectName(QStringLiteral("CupTeams"));
    navigation->addWidget(teams);
    auto *group = _button(QStringLiteral("GRUBUM  ›"), this, [this] { emit group_requested(); });
    group->setObjectName(QStringLiteral("CupGroup"));
    navigation->addWidget(group);
    test_tab = _button(QStringLiteral("TEST KUPASI"), this, [this] {
        testing = !testing;
        render();
    });
    test_tab->setObjectName(QStringLiteral("CupTestToggle"));
    navigation->addWidget(test_tab);
    body = new QWidget(this);
    body->setObjectName(QStringLiteral("CupBody"));
    body_layout = new QVBoxLayout(body);
    column->addWidget(body, 1);
    // The connection is kept so that _leave() can cut exactly this link.
    if (service) changed_link = connect(service, &WeeklyCupClient::changed, this, &WeeklyCupPanel::render);
    render();
    frames->start();
}

// Works on a panel that was never configured, since disconnecting an empty connection does
// nothing, and after the client has gone, since the QPointer is then null. Cutting the link here
// keeps a late change from rendering into a panel whose members are being destroyed.
void WeeklyCupPanel::_leave() {
    disconnect(changed_link);
    if (service) service->visible_page = false;
}

QLabel *WeeklyCupPanel::_text(const QString &value, QWidget *parent, int font_size, bool accent) {
    QLabel *label = BoutiqueStyle::label(value, parent, font_size, accent ? BoutiqueStyle::GOLD : BoutiqueStyle::TEXT);
    label->setWordWrap(true);
    // The index check adds the label only when the layout does not hold it yet, so it appears once
    // whether or not the style helper has placed it. Body texts therefore stand in the order of
    // the calls; a label with another parent is placed by the caller.
    if (parent == body && body_layout->indexOf(label) < 0) body_layout->addWidget(label);
    return label;
}

// A button of the body is appended to the body's column; for another parent the caller must place
// it. The panel is the connection's context, so the handler ends with whichever of panel and
// button goes first.
QPushButton *WeeklyCupPanel::_button(const QString &text, QWidget *parent, const std::function<void()> &pressed) {
    auto *button = new QPushButton(text, parent);
    BoutiqueStyle::apply(button);
    connect(button, &QPushButton::clicked, this, pressed);
    if (parent == body) body_layout->addWidget(button);
    return button;
}

// An unknown phase gives an empty string, and the line in render() then shows only the counts.
QString WeeklyCupPanel::phase_label(const QString &phase) {
    if (phase == u"registration") return QStringLiteral("BAŞVURULAR");
    if (phase == u"closed") return QStringLiteral("BAŞVURULAR TAMAMLANDI");
    if (phase == u"published") return QStringLiteral("EŞLEŞMELER YAYINLANDI");
    if (phase == u"live") return QStringLiteral("KUPA DEVAM EDİYOR");
    if (phase == u"completed") return QStringLiteral("ŞAMPİYON BELLİ OLDU");
    if (phase == u"cancelled") return QStringLiteral("KUPA TAMAMLANAMADI");
    return QString();
}

// Built in three steps whose order matters: the status picks the base text, a known reason
// replaces it, and a score of exactly two numbers is appended to the result. Reason "no_show" with
// score [5, 0] gives "HÜKMEN  5 : 0". A status other than the three tested reads as finished.
QString WeeklyCupPanel::status_label(const QVariantMap &match) {
    const QString reason = match.value("reason").toString();
    const QString status = match.value("status").toString();
    QString label = status == u"waiting"   ? QStringLiteral("BEKLENİYOR")
                    : status == u"checkin" ? QStringLiteral("KATILIM BEKLENİYOR")
                    : status == u"running" ? QStringLiteral("MAÇTA")
                                           : QStringLiteral("TAMAMLANDI");
    if (reason == u"no_show") label = QStringLiteral("HÜKMEN");
    if (reason == u"double_no_show") label = QStringLiteral("İKİ TARAF DA KATILMADI");
    if (reason == u"bye") label = QStringLiteral("BAY");
    const QVariantList score = match.value("score").toList();
    if (score.size() == 2) label += QStringLiteral("  %1 : %2").arg(score[0].toLongLong()).arg(score[1].toLongLong());
    return label;
}

// --- render ---

void WeeklyCupPanel::render() {
    if (!body) return;
    // The whole body is rebuilt on each call. Taking the item out of the layout first leaves it in
    // our hands, so the widget and its item are each deleted once.
    while (QLayoutItem *item = body_layout->takeAt(0)) {
        // At once rather than later: the body's texts are read back right after a render.
        delete item->widget();
        delete item;
    }
    // Everything picked or built by the last render is dropped before the early return below, so
    // the accessors and the clock cannot report a cup that is no longer on the page.
    shown_event.clear();
    upcoming_event.clear();
    game.clear();
    submit.clear();
    countdown.clear();
    note.clear();

    const QVariantList events = service ? service->state().value("events").toList() : QVariantList();
    const bool any_test = std::any_of(events.cbegin(), events.cend(), [](const QVariant &e) { return is_test(e.toMap()); });
    // When the last test cup disappears, its toggle is hidden too; without this reset the player
    // would be stuck in test mode with no button to leave it.
    if (!any_test) testing = false;
    test_tab->setVisible(any_test);
    // The caption names the mode that a press leads to, not the current one.
    test_tab->setText(testing ? QStringLiteral("PAZAR KUPASI") : QStringLiteral("TEST KUPASI"));

    QVariantMap live;
    for (const QVariant &value : events) {
        const QVariantMap event = value.toMap();
        // "size" is the number of players per side and so equals the chosen format, 1 or 3.
        if (event.value("size").toLongLong() != format || is_test(event) != testing) continue;
        // With several matching Sunday cups the last in the list wins, because the loop goes on.
        if (!testing) {
            shown_event = event;
            continue;
        }
        if (event.value("phase").toString() == u"registration") upcoming_event = event;
        if (event.value("phase").toString() == u"live" && !event.value("own").toString().isEmpty()) live = event;
    }
    // In test mode a live cup the player has entered comes before the one open for registration.
    // The latter stays in upcoming_event, so the player can still enter the next cup from the live
    // cup's page.
    if (testing) shown_event = live.isEmpty() ? upcoming_event : live;

    _text(testing ? QStringLiteral("SAATLİK TEST KUPASI") : QStringLiteral("PAZAR KUPASI"), body, 30, true);
    _text(testing ? QStringLiteral("Her saat başı · Türkiye saati")
                  : QStringLiteral("19:00 · Bireysel    /    19:30 · Takım    /    Türkiye saati"),
          body, 18);
    // Comparing with QVariant(true) makes a missing "available" flag count as unavailable. The
    // event is cleared again here because the loop may have found one, and update_clock() relies
    // on an empty event to stop early.
    if (!service || !service->available() || shown_event.isEmpty() || service->state().value("available") != QVariant(true)) {
        shown_event.clear();
        _text(QStringLiteral("Kupa takvimi şu anda kullanılamıyor."), body);
        second = -1;
        return;
    }
    const QDateTime start = QDateTime::fromSecsSinceEpoch(
        qint64(shown_event.value("start").toDouble()) + TURKISH_OFFSET_S, Qt::UTC);
    _text(start.toString(testing ? QStringLiteral("yyyy-MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd")), body, 22, true);
    _text(QStringLiteral("%1   ·   %2 / %3")
              .arg(phase_label(shown_event.value("phase").toString()))
              .arg(qint64(shown_event.value("count").toDouble()))
              .arg(qint64(shown_event.value("capacity").toDouble())),
          body);
    _text(testing ? QStringLiteral("Başvuru ve kura saat başında yenilenir · Tek maç eleme")
                  : QStringLiteral("Başvuru: Cumartesi 12:00 — Pazar 12:00\nKura: Pazar 15:00 · Tek maç eleme · "
                                   "2 dakika / 5 gol · Beraberlikte altın gol"),
          body, 18);
    // "own" and "champion" are entry keys, as are a match's "red", "blue" and "winner"; empty
    // means there is none.
    const QString own = shown_event.value("own").toString();
    const QString champion = shown_event.value("champion").toString();
    if (!champion.isEmpty()) _text(QStringLiteral("★  ") + entry_name(shown_event, champion), body, 24, true);
    if (!own.isEmpty()) {
        const QStringList members =
            shown_event.value("entries").toMap().value(own).toMap().value("members").toStringList();
        _text(QStringLiteral("BAŞVURUN   ·   ") + members.join(QStringLiteral(" / ")), body);
    }
    // Created empty to hold its place in the column; update_clock() writes the text, which can
    // change with time alone.
    note = _text(QString(), body, 18);
    note->setObjectName(QStringLiteral("CupNote"));

    if (shown_event.value("phase").toString() == u"registration") {
        const QString event_id = shown_event.value("id").toString();
        submit = _button(own.isEmpty() ? QStringLiteral("BAŞVUR") : QStringLiteral("BAŞVURUYU GERİ ÇEK"), body,
                         [this, event_id] {
                             // The own entry is read when pressed: the state may have moved since the render.
                             const bool registered = !shown_event.value("own").toString().isEmpty();
                             if (service) service->action(registered ? QStringLiteral("withdraw") : QStringLiteral("register"),
                                                          event_id, QString(), skin);
                         });
    } else if (testing && !upcoming_event.isEmpty()) {
        // Reached when the shown test cup is already live: the button then acts on the next cup,
        // so its id and entry come from upcoming_event.
        const QString event_id = upcoming_event.value("id").toString();
        const bool registered = !upcoming_event.value("own").toString().isEmpty();
        submit = _button(registered ? QStringLiteral("SONRAKİ BAŞVURUYU GERİ ÇEK") : QStringLiteral("SONRAKİ KUPAYA BAŞVUR"),
                         body, [this, event_id, registered] {
                             if (service) service->action(registered ? QStringLiteral("withdraw") : QStringLiteral("register"),
                                                          event_id, QString(), skin);
                         });
        // Only the leader may withdraw an entry. It is decided here because update_clock() adjusts
        // the button only while the shown cup itself is in registration.
        submit->setEnabled(!registered || upcoming_event.value("leader").toBool());
    }
    if (submit) submit->setObjectName(QStringLiteral("CupSubmit"));

    for (const QVariant &value : shown_event.value("matches").toList()) {
        const QVariantMap match = value.toMap();
        const QString status = match.value("status").toString();
        // The first unfinished match with the player's entry becomes the current game. The entry
        // must not be empty: a side still undecided is empty as well and would otherwise match a
        // player who is not in the cup.
        if ((match.value("red") == own || match.value("blue") == own) && !own.isEmpty() &&
            (status == u"waiting" || status == u"checkin" || status == u"running")) {
            game = match;
            break;
        }
    }
    if (!game.isEmpty()) {
        countdown = _text(QString(), body, 22, true);
        countdown->setObjectName(QStringLiteral("CupCountdown"));
        if (game.value("status").toString() == u"checkin") {
            const bool checked = game.value("checked").toBool();
            // The ids are copied into the handler, so a press confirms the match this button was
            // drawn for.
            const QString event_id = shown_event.value("id").toString();
            const QString match_id = game.value("id").toString();
            QPushButton *join = _button(checked ? QStringLiteral("KATILIM ONAYLANDI") : QStringLiteral("MAÇA KATIL"), body,
                                        [this, event_id, match_id] {
                                            if (service) service->action(QStringLiteral("checkin"), event_id, match_id, skin);
                                        });
            join->setObjectName(QStringLiteral("CupCheckin"));
            join->setEnabled(!checked);
        }
    }
    _bracket(shown_event);
    // Filling the clock texts right away avoids showing empty labels until the next tick.
    second = -1;
    update_clock();
}

// --- the bracket ---

void WeeklyCupPanel::_bracket(const QVariantMap &event) {
    const QVariantList matches = event.value("matches").toList();
    if (matches.isEmpty()) return;
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("CupBracket"));
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *row = new QWidget;
    auto *columns = new QHBoxLayout(row);
    // The row has its layout before it is handed over, and the scroll area owns it from here on.
    // Columns added later still count, since the area resizes its widget to fit.
    scroll->setWidget(row);
    body_layout->addWidget(scroll, 1);
    QList<qint64> rounds;
    QHash<qint64, QVBoxLayout *> column_of;
    const QString last_id = matches.last().toMap().value("id").toString();
    for (const QVariant &value : matches) {
        const QVariantMap match = value.toMap();
        const qint64 round = match.value("round").toLongLong();
        // A round gets its column when its first match turns up, so columns stand in the order of
        // the match list; the hash serves only for lookup.
        if (!column_of.contains(round)) {
            auto *column_widget = new QWidget(row);
            auto *column = new QVBoxLayout(column_widget);
            columns->addWidget(column_widget);
            // A round is headed as the final when its first match is also the last of the list.
            // With 4, 2 and 1 matches in rounds 1 to 3, the headings are "1. TUR", "2. TUR" and
            // "FİNAL".
            QLabel *heading = BoutiqueStyle::label(match.value("id").toString() == last_id
                                                       ? QStringLiteral("FİNAL")
                                                       : QStringLiteral("%1. TUR").arg(round),
                                                   column_widget, 20, BoutiqueStyle::GOLD);
            heading->setObjectName(QStringLiteral("CupRoundHeading"));
            column->addWidget(heading);
            column_of.insert(round, column);
            rounds.append(round);
        }
        QVBoxLayout *column = column_of.value(round);
        auto *card = new QWidget(row);
        card->setObjectName(QStringLiteral("CupMatchCard"));
        auto *lines = new QVBoxLayout(card);
        const QString winner = match.value("winner").toString();
        for (const char *side : {"red", "blue"}) {
            const QString entry = match.value(QString::fromLatin1(side)).toString();
            // The empty check keeps an undecided side from turning gold in an unplayed match,
            // where the winner is empty too.
            QLabel *name = BoutiqueStyle::label(entry.isEmpty() ? QStringLiteral("Rakip bekleniyor") : entry_name(event, entry),
                                                card, 18, !entry.isEmpty() && entry == winner ? BoutiqueStyle::GOLD
                                                                                              : BoutiqueStyle::TEXT);
            name->setWordWrap(true);
            lines->addWidget(name);
        }
        QLabel *status = BoutiqueStyle::label(status_label(match), card, 16, BoutiqueStyle::MUTED);
        status->setObjectName(QStringLiteral("CupMatchStatus"));
        lines->addWidget(status);
        column->addWidget(card);
    }
    // The stretch goes in after all cards, so that shorter rounds keep theirs at the top of the
    // column.
    for (QVBoxLayout *column : std::as_const(column_of)) column->addStretch(1);
}

// --- the clock ---

void WeeklyCupPanel::tick() {
    if (service && service->server_now() != second) update_clock();
}

// The second is stored before the empty-event return, so that tick() does not call again ten times
// a second while no cup is shown.
void WeeklyCupPanel::update_clock() {
    second = service ? service->server_now() : 0;
    if (shown_event.isEmpty()) return;
    const double open = shown_event.value("open").toDouble();
    const double close = shown_event.value("close").toDouble();
    if (note) {
        note->setText(!testing && second < open ? QStringLiteral("Başvurular cumartesi 12:00’de açılır.")
                                                : QStringLiteral("Kadrolar sabittir. Her oyuncu maçına 90 saniye içinde katılmalı."));
    }
    if (submit && shown_event.value("phase").toString() == u"registration") {
        const bool own = !shown_event.value("own").toString().isEmpty();
        // Open from "open" up to but not including "close": with 1000 and 2000, second 1999 still
        // enables the button and 2000 disables it. A member who is not the leader cannot withdraw
        // the team.
        submit->setEnabled(!(second < open || second >= close || (own && !shown_event.value("leader").toBool())));
    }
    if (countdown) {
        const QString status = game.value("status").toString();
        if (status == u"checkin") {
            // Clamped so that a passed deadline reads 0: deadline 500 shows 63 at second 437 and 0
            // at second 503.
            const qint64 left = std::max<qint64>(game.value("deadline").toLongLong() - second, 0);
            // Both sides must confirm, hence twice the team size: a 3v3 match with four players
            // ready shows "4/6 hazır".
            countdown->setText(QStringLiteral("KATILIM · %1 sn   /   %2/%3 hazır")
                                   .arg(left)
                                   .arg(game.value("ready_count").toLongLong())
                                   .arg(2 * shown_event.value("size").toLongLong()));
        } else if (status == u"waiting") {
            countdown->setText(QStringLiteral("Rakibin bekleniyor."));
        } else {
            countdown->setText(QStringLiteral("Maçın devam ediyor."));
        }
    }
}

// The search goes through all levels, so the names and statuses inside the bracket are included;
// button captions are not, as they are no labels.
QStringList WeeklyCupPanel::texts() const {
    QStringList out;
    if (!body) return out;
    for (const QLabel *label : body->findChildren<QLabel *>()) out.append(label->text());
    return out;
}

}  // namespace kovrat
