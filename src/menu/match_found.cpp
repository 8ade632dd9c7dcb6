/*
 * Fills the offer overlay from a QuickMatchClient each time refresh() runs, and hides it in any
 * phase but "offer". The buttons only emit accepted() and declined(); what they say and whether
 * they are enabled changes at the next refresh. last_offer separates a new offer, which restarts
 * the ring and plays the entrance, from a repeat, which only updates the numbers. Sizes come from
 * _layout(), which runs at construction, on resize and when the entrance animation ends.
 */
#include "menu/match_found.h"

#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/matchmaking_backdrop.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"
#include "menu/matchmaking_card.h"
#include "menu/ready_ring.h"
#include "services/quick_match_client.h"
#include "services/ranked_client.h"

#include <QEasingCurve>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace kovrat {

namespace {
// Rounds up, so the countdown reads 0 only once no time is left: 14001 ms gives 15, 1 ms gives 1,
// and zero or a negative value gives 0.
qint64 seconds_up(qint64 ms) { return (std::max<qint64>(ms, 0) + 999) / 1000; }
}  // namespace

MatchFound::MatchFound(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MatchFound"));
    const MatchmakingCard::Parts card = MatchmakingCard::build(this, QStringLiteral("MatchFound"));
    backdrop = card.backdrop;
    panel = card.panel;
    column = card.column;
    mode_caption = RoomScreen::text(QString(), column, 18, BoutiqueStyle::GOLD);
    title = RoomScreen::text(QStringLiteral("MAÇ BULUNDU"), column, 48, BoutiqueStyle::TEXT);
    ring = new ReadyRing;
    UiTree::add(column, ring);
    count_label = RoomScreen::text(QString(), column, 25, BoutiqueStyle::TEXT);
    clock = new QProgressBar;
    clock->setObjectName(QStringLiteral("MatchFoundClock"));
    clock->setRange(0, CLOCK_MS);
    clock->setTextVisible(false);
    clock->setFixedHeight(10);
    UiTree::add(column, clock);
    timer_label = RoomScreen::text(QString(), column, 20, BoutiqueStyle::MUTED);
    for (QLabel *label : {mode_caption, title, count_label, timer_label}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    decline_button = MatchmakingCard::button(QStringLiteral("REDDET"), QStringLiteral("QuickMatchDecline"), false);
    accept_button = MatchmakingCard::button(QStringLiteral("KABUL ET"), QStringLiteral("QuickMatchAccept"), true);
    MatchmakingCard::button_row(column, new QWidget, {decline_button, accept_button}, 62);
    connect(accept_button, &QPushButton::clicked, this, &MatchFound::accepted);
    connect(decline_button, &QPushButton::clicked, this, &MatchFound::declined);
    // An explicit hide keeps Qt from showing this child along with its parent; only refresh()
    // brings it up. _layout() comes last because it uses the widgets created above.
    hide();
    _layout();
}

bool MatchFound::compact() const { return height() < COMPACT_BELOW; }

void MatchFound::refresh(const QuickMatchClient &client) {
    const QVariantMap &state = client.state();
    if (client.phase() != u"offer") {
        ring->ready_count = int(ring->shown_ready);  // the slots stop where they are
        ring->check_motion();
        last_offer.clear();
        hide();
        return;
    }
    const QString offer = state.value("offer").toString();
    const bool fresh = offer != last_offer;
    if (fresh) {
        last_offer = offer;
        // Reset before set_counts() below, so a new offer does not start from the count the
        // previous one had reached.
        ring->shown_ready = 0.0;
    }
    const auto *ranked = qobject_cast<const RankedClient *>(&client);
    mode_caption->setText(MatchmakingBackdrop::match_format(state, ranked != nullptr));
    const int accepted_count = state.value("accepted_count").toInt();
    const int total = state.value("total").toInt();
    count_label->setText(QStringLiteral("%1 / %2 OYUNCU HAZIR").arg(accepted_count).arg(total));
    const qint64 remaining = client.remaining_ms();
    // QProgressBar ignores a value outside its range and would keep the old one, hence the clamp:
    // 16200 ms shows a full bar, 6000 ms shows 40 percent.
    clock->setValue(int(std::clamp<qint64>(remaining, 0, CLOCK_MS)));
    const bool accepted_already = state.value("accepted").toBool();
    timer_label->setText(accepted_already ? QStringLiteral("Kabul ettin. Diğer oyuncular bekleniyor.")
                                          : QStringLiteral("Kalan süre  %1 sn").arg(seconds_up(remaining)));
    accept_button->setText(accepted_already ? QStringLiteral("KABUL EDİLDİ") : QStringLiteral("KABUL ET"));
    // Accepting needs time on the clock, no request in flight and no earlier acceptance. Declining
    // waits only for the request in flight.
    accept_button->setEnabled(!client.requesting() && !accepted_already && remaining > 0);
    decline_button->setEnabled(!client.requesting());
    show();
    raise();
    // The ring gets at least two slots, even when the state carries no total and toInt() yields 0.
    ring->set_counts(accepted_count, std::max(2, total));
    // Runs last, so whoever listens to appeared() finds the overlay already filled in and visible.
    if (fresh) _announce();
}

void MatchFound::_announce() {
    UiMotion::fade_in(this, 0.22);
    if (!UiMotion::reduced) {
        // The card grows from 0.94 to full size about its centre.
        auto *grow = new QVariantAnimation(this);
        grow->setDuration(320);
        grow->setStartValue(0.94);
        grow->setEndValue(1.0);
        grow->setEasingCurve(QEasingCurve::OutCubic);
        // The target width is worked out anew on each tick, so a resize during the growth is
        // followed. At a window width of 1000 the card goes from 658 to 700.
        connect(grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            panel->setFixedWidth(int(std::min(700, std::max(280, width() - 96)) * value.toDouble()));
        });
        connect(grow, &QVariantAnimation::finished, this, [this] { _layout(); });
        grow->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Emitted as the entrance starts, not when it ends, and also when motion is reduced.
    emit appeared();
}

void MatchFound::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _layout();
}

void MatchFound::_layout() {
    backdrop->setGeometry(rect());
    backdrop->lower();
    const bool small = compact();
    // Leaves 96 pixels beside the card, within 280 to 700: a width of 500 gives 404, 1000 gives
    // 700. Below 376 the card stays at 280 and the gap shrinks instead.
    panel->setFixedWidth(std::min(700, std::max(280, width() - 96)));
    column->layout()->setSpacing(small ? 6 : 10);
    WidgetLook::set_text(title, BoutiqueStyle::TEXT, small ? 36 : 48, QString::fromLatin1(AppStyle::FONT));
    WidgetLook::set_text(count_label, BoutiqueStyle::TEXT, small ? 21 : 25);
    WidgetLook::set_text(timer_label, BoutiqueStyle::MUTED, small ? 18 : 20);
    ring->setFixedHeight(small ? 90 : 110);
}

}  // namespace kovrat
