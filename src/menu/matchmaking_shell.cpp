/*
 * Decides on every refresh which of three pieces shows above the current page: the search overlay,
 * the offer overlay or the travel bar. The client's state proposes the overlays, the page rules
 * can then hide them, and the stacking order and input mask follow from what is left. Clicks are
 * only relayed as signals; cancelling from the bar and from the search overlay ends in the same
 * one.
 */
#include "menu/matchmaking_shell.h"

#include "kit/ui/boutique_style.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"
#include "menu/match_found.h"
#include "menu/match_search.h"
#include "services/quick_match_client.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace kovrat {

MatchmakingShell::MatchmakingShell(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MatchmakingShell"));
    search = new MatchSearch(this);
    found = new MatchFound(this);
    bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("QueueTravelBar"));
    WidgetLook::set_panel(bar, BoutiqueStyle::plate());
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 10, 10);
    row->setSpacing(10);
    caption = RoomScreen::text(QString(), bar, 18, BoutiqueStyle::TEXT);
    caption->setObjectName(QStringLiteral("QueueTravelCaption"));
    // The ignored width policy lets a long caption shrink instead of pushing the fixed-size
    // buttons out; refresh elides the text to the width that remains.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->setStretch(0, 1);
    return_button = new QPushButton(QStringLiteral("ARAMAYA DÖN"));
    return_button->setObjectName(QStringLiteral("QueueTravelReturn"));
    return_button->setFixedSize(180, 48);
    BoutiqueStyle::apply(return_button, true);
    cancel_button = new QPushButton(QStringLiteral("İPTAL ET"));
    cancel_button->setObjectName(QStringLiteral("QueueTravelCancel"));
    cancel_button->setFixedSize(130, 48);
    BoutiqueStyle::apply(cancel_button, false, true);
    UiTree::add(bar, return_button);
    UiTree::add(bar, cancel_button);
    bar->hide();
    connect(return_button, &QPushButton::clicked, this, &MatchmakingShell::returned);
    connect(cancel_button, &QPushButton::clicked, this, &MatchmakingShell::cancelled);
    connect(search, &MatchSearch::cancelled, this, &MatchmakingShell::cancelled);
    connect(search, &MatchSearch::browse_requested, this, &MatchmakingShell::browse);
    connect(found, &MatchFound::accepted, this, &MatchmakingShell::accepted);
    connect(found, &MatchFound::declined, this, &MatchmakingShell::declined);
    connect(found, &MatchFound::appeared, this, &MatchmakingShell::appeared);
    if (parent) setGeometry(parent->rect());
    _mask();
}

// An id that is not listed here counts as allowed, so a new page that must stay free of overlays
// has to be added.
bool MatchmakingShell::overlays_allowed(const QString &screen, bool playing) {
    return !playing && screen != u"match-intro" && screen != u"match-result" && screen != u"game";
}

bool MatchmakingShell::refresh(const QuickMatchClient &client, const QString &screen, bool playing) {
    // The 76 is the 68 px bar plus 8 px of air above it, on top of the bottom inset. An inset of
    // 12 gives 88, the minimum; an inset of 34 gives 110.
    reserved_height = std::max(88, int(std::ceil(insets.bottom())) + 76);
    // The insets are a plain field without a change notice, so new values take effect here or at
    // the next resize.
    _place();
    const bool allowed = overlays_allowed(screen, playing);
    const bool queue_page = screen == u"quick-match" || screen == u"ranked";
    // The search overlay sees only the client, not the page, so the page rule comes afterwards and
    // can hide it but never show it.
    search->refresh(client);
    if (!search->isHidden() && !(allowed && queue_page)) search->hide();
    // The offer announces itself before the page rules apply: a new offer counts even where it stays hidden.
    found->refresh(client);
    // A decline is a cancel in flight, of either queue: the offer goes at once.
    if (!found->isHidden() && !(allowed && !client.cancelling())) found->hide();
    const bool bar_shown = allowed && !queue_page && (client.active() || client.awaiting_room());
    bar->setVisible(bar_shown);
    if (bar_shown) {
        const QString line = client.description().section(u'\n', 0, 0);
        // The floor of 40 px leaves some text when the caption has little or no width yet; the
        // tooltip carries the full line.
        caption->setText(caption->fontMetrics().elidedText(line, Qt::ElideRight, std::max(40, caption->width())));
        caption->setToolTip(line);
        cancel_button->setEnabled(!client.requesting() && !client.awaiting_room());
        bar->raise();
    }
    // Raised after the bar, so an offer covers both the bar and the search overlay.
    if (!found->isHidden()) found->raise();
    setVisible(!search->isHidden() || !found->isHidden() || bar_shown);
    if (!isHidden()) raise();
    _mask();
    return bar_shown;
}

void MatchmakingShell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _place();
    _mask();
}

// The side margins are at least 24 px and the bottom one at least MIN_INSET. On a 1000 x 600 shell
// with the default insets the bar gets x 24, y 600 - 12 - 68 = 520 and width 952; on a very narrow
// shell the width stops at 0.
void MatchmakingShell::_place() {
    search->setGeometry(rect());
    found->setGeometry(rect());
    const int left = std::max(24, int(std::lround(insets.left())));
    const int right = std::max(24, int(std::lround(insets.right())));
    const int bottom = int(std::lround(std::max<double>(MIN_INSET, insets.bottom())));
    bar->setGeometry(left, height() - bottom - BAR_HEIGHT, std::max(0, width() - left - right), BAR_HEIGHT);
}

// Only the visible pieces take touches: the overlays cover everything, the bar just its strip.
void MatchmakingShell::_mask() {
    // isVisibleTo ignores whether the shell itself is hidden, so the mask is also right when it is
    // computed before the shell appears.
    if (search->isVisibleTo(this) || found->isVisibleTo(this)) {
        clearMask();
    } else if (bar->isVisibleTo(this)) {
        setMask(QRegion(bar->geometry()));
    } else {
        // An empty region would remove the mask and let the shell take every touch, so one corner
        // pixel remains instead.
        setMask(QRegion(0, 0, 1, 1));
    }
}

}  // namespace kovrat
