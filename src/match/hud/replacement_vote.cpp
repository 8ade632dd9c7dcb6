/*
 * Builds a small vote panel and drives its life from the state maps given to refresh(). Each state
 * is stored with its arrival time, and tick() works out the countdown from that pair, so no
 * further packets are needed for the seconds to run down. A click goes through submit(), which
 * locks both buttons before it emits the vote id and the answer. The enabled state of the buttons
 * is the only record of whether an answer is still possible.
 */
#include "match/hud/replacement_vote.h"

#include "core/base/monotonic_clock.h"
#include "kit/ui/app_style.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/widget_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

ReplacementVote::ReplacementVote(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ReplacementVote"));
    WidgetLook::set_panel(this, AppStyle::box(QColor(0x0c, 0x22, 0x30, 0xf5), AppStyle::GOLD));
    setMinimumWidth(400);
    auto *column = new QVBoxLayout(this);
    title = RoomScreen::text(QStringLiteral("Takım arkadaşının yerine bot oynasın mı?"), this, 20, AppStyle::GOLD);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setMinimumWidth(360);
    tally_label = RoomScreen::text(QString(), this, 18);
    tally_label->setAlignment(Qt::AlignCenter);
    auto *row = new QHBoxLayout();
    yes = new QPushButton(QStringLiteral("Evet"), this);
    no = new QPushButton(QStringLiteral("Hayır"), this);
    for (QPushButton *button : {yes, no}) {
        button->setFixedSize(170, 48);
        // Without focus a button cannot be pressed by Space, which is the shot key in the match.
        button->setFocusPolicy(Qt::NoFocus);
        AppStyle::interactive(button);
        row->addWidget(button);
    }
    AppStyle::primary(yes);
    column->addLayout(row);
    connect(yes, &QPushButton::clicked, this, [this] { submit(true); });
    connect(no, &QPushButton::clicked, this, [this] { submit(false); });
    hide();
}

void ReplacementVote::refresh(const QVariantMap &data) {
    packet = data;
    // remaining_ms counts from this moment, so the stamp must be renewed together with the packet.
    received = MonotonicClock::msec();
    const bool open = !data.isEmpty() && !data.value(QStringLiteral("closed")).toBool();
    setVisible(open);
    if (!open) return;
    // Must run before tick(), which locks the buttons again if the time is already up.
    _set_buttons(!data.value(QStringLiteral("answered")).toBool());
    tick();
    raise();
}

void ReplacementVote::submit(bool accept) {
    if (packet.isEmpty() || !buttons_enabled()) return;
    // Locked before the signal, so a second click, or a slot that calls back into submit(), is
    // turned away.
    _set_buttons(false);
    emit chosen(packet.value(QStringLiteral("id")).toString(), accept);
}

QString ReplacementVote::tally() const { return tally_label->text(); }

bool ReplacementVote::buttons_enabled() const { return yes->isEnabled(); }

void ReplacementVote::tick() {
    if (isHidden()) return;
    const qint64 remaining = packet.value(QStringLiteral("remaining_ms")).toLongLong();
    const qint64 left = std::max<qint64>(0, remaining - (MonotonicClock::msec() - received));
    tally_label->setText(QStringLiteral("Evet %1 · Hayır %2 · %3 sn")
                             .arg(packet.value(QStringLiteral("yes")).toLongLong())
                             .arg(packet.value(QStringLiteral("no")).toLongLong())
                             .arg((left + 999) / 1000));
    if (left == 0) _set_buttons(false);
}

void ReplacementVote::_set_buttons(bool enabled) {
    yes->setEnabled(enabled);
    no->setEnabled(enabled);
}

}  // namespace kovrat
