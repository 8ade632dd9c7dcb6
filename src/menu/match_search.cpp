/*
 * Turns the client's phase into the search overlay's texts, buttons and visibility. refresh() does
 * this in one pass and stores nothing of the client, so the timer moves on only when it is called
 * again. The buttons merely emit cancelled() and browse_requested(). _layout() handles sizes
 * alone, at construction and on resize.
 */
#include "menu/match_search.h"

#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/matchmaking_backdrop.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"
#include "menu/match_radar.h"
#include "menu/matchmaking_card.h"
#include "services/quick_match_client.h"
#include "services/ranked_client.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kovrat {

namespace {
// Rounds up, so a penalty with 1 ms left still reads 1 and only an expired one reads 0; 4200 ms
// gives 5.
qint64 seconds_up(qint64 ms) { return (std::max<qint64>(ms, 0) + 999) / 1000; }
}  // namespace

MatchSearch::MatchSearch(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MatchSearch"));
    setAttribute(Qt::WA_StyledBackground, false);
    const MatchmakingCard::Parts card = MatchmakingCard::build(this, QStringLiteral("MatchSearch"));
    backdrop = card.backdrop;
    panel = card.panel;
    column = card.column;
    mode_caption = RoomScreen::text(QString(), column, 18, BoutiqueStyle::GOLD);
    title = RoomScreen::text(QStringLiteral("MAÇ ARANIYOR"), column, 52, BoutiqueStyle::TEXT);
    radar = new MatchRadar;
    UiTree::add(column, radar);
    elapsed = RoomScreen::text(QString(), column, 36, BoutiqueStyle::TEXT);
    detail = RoomScreen::text(QString(), column, 21, BoutiqueStyle::MUTED);
    for (QLabel *label : {mode_caption, title, elapsed, detail}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    // Kept as a member because refresh() hides the whole button row once a match is found.
    actions = new QWidget;
    actions->setObjectName(QStringLiteral("SearchActions"));
    cancel_button = MatchmakingCard::button(QStringLiteral("ARAMAYI İPTAL ET"), QStringLiteral("SearchOverlayCancel"), false);
    browse_button = MatchmakingCard::button(QStringLiteral("MENÜLERİ GEZ"), QStringLiteral("SearchBrowseMenus"), true);
    MatchmakingCard::button_row(column, actions, {cancel_button, browse_button}, 58);
    connect(cancel_button, &QPushButton::clicked, this, &MatchSearch::cancelled);
    connect(browse_button, &QPushButton::clicked, this, &MatchSearch::browse_requested);
    hide();
    _layout();
}

bool MatchSearch::compact() const { return height() < COMPACT_BELOW; }

// A cancellation under way outranks whatever phase the client reports, so the overlay shows it
// being closed even while that phase still says "searching".
QString MatchSearch::phase_of(const QuickMatchClient &client) {
    const QString phase = client.phase();
    return client.cancelling() ? QStringLiteral("canceling") : phase;
}

void MatchSearch::refresh(const QuickMatchClient &client) {
    const QString phase = phase_of(client);
    // A request in flight shows the overlay even before the client has reached a search phase;
    // that case ends in the last branch below. "offer" is excluded there, since MatchFound covers
    // it.
    const bool shown = phase == u"penalty" || phase == u"searching" || phase == u"matched" || phase == u"canceling" ||
                       (client.requesting() && phase != u"offer");
    if (!shown) {
        hide();
        return;
    }
    const auto *ranked = qobject_cast<const RankedClient *>(&client);
    mode_caption->setText(MatchmakingBackdrop::match_format(client.state(), ranked != nullptr));
    // Only the penalty countdown and the search clock use this label; in other phases it would
    // show a stale time.
    elapsed->setVisible(phase == u"penalty" || phase == u"searching");
    if (phase == u"canceling") {
        title->setText(QStringLiteral("ARAMA İPTAL EDİLİYOR"));
        detail->setText(QStringLiteral("Araman kapatılıyor."));
    } else if (phase == u"penalty") {
        title->setText(QStringLiteral("ARAMA BEKLEMEDE"));
        elapsed->setText(QStringLiteral("%1 sn").arg(seconds_up(client.remaining_ms())));
        detail->setText(QStringLiteral("Maçtan ayrılma süren bitince arama başlayacak."));
    } else if (phase == u"matched") {
        title->setText(QStringLiteral("MAÇ HAZIRLANIYOR"));
        detail->setText(QStringLiteral("Oyuncular hazırlanıyor."));
    } else if (phase == u"searching") {
        title->setText(QStringLiteral("MAÇ ARANIYOR"));
        // Rounds down, unlike the penalty, because this clock counts up: 75400 ms gives 75 seconds
        // and reads 01:15. Minutes are padded to two digits but not capped, so an hour reads
        // 60:00.
        const qint64 seconds = client.search_elapsed_ms() / 1000;
        elapsed->setText(QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0')));
        // A ranked client, recognised by its type, shows its rank title in place of the general
        // hint.
        detail->setText(ranked ? ranked->rank_title() : QStringLiteral("Rakip bulunduğunda maçı onaylayabilirsin."));
    } else {
        title->setText(QStringLiteral("ARAMA BAŞLATILIYOR"));
        elapsed->hide();
        detail->setText(QStringLiteral("Birazdan rakip aramaya başlayacağız."));
    }
    // Cancelling is barred while a request is in flight, which includes the initial one, and once
    // players are matched.
    cancel_button->setEnabled(!client.requesting() && phase != u"matched");
    actions->setVisible(phase != u"matched");
    show();
    // Puts the overlay above its sibling widgets on each refresh, so one raised in between does
    // not keep covering it.
    raise();
}

void MatchSearch::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _layout();
}

void MatchSearch::_layout() {
    backdrop->setGeometry(rect());
    // Keeps the backdrop, which fills the whole overlay, beneath the card.
    backdrop->lower();
    const bool small = compact();
    // The card takes the window width less 96, held between 280 and 700: 600 gives 504, while 300
    // gives 280.
    panel->setFixedWidth(std::min(700, std::max(280, width() - 96)));
    column->layout()->setSpacing(small ? 6 : 8);
    WidgetLook::set_text(title, BoutiqueStyle::TEXT, small ? 40 : 52, QString::fromLatin1(AppStyle::FONT));
    WidgetLook::set_text(elapsed, BoutiqueStyle::TEXT, small ? 30 : 36, QString::fromLatin1(AppStyle::FONT));
    WidgetLook::set_text(detail, BoutiqueStyle::MUTED, small ? 18 : 21);
    // The radar derives its pitch from this height: 155 allows the full 126 pixels, the compact
    // 112 leaves 92.
    radar->setFixedHeight(small ? 112 : 155);
}

}  // namespace kovrat
