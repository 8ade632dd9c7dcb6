#include "match/hud/replacement_vote.h"

#include "core/base/monotonic_clock.h"
#include "match/hud/hud_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

ReplacementVote::ReplacementVote(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ReplacementVote"));
    setStyleSheet(QStringLiteral("QFrame#ReplacementVote { %1 }")
                      .arg(HudStyle::box(QColor(0x0c, 0x22, 0x30, 0xf5), HudStyle::GOLD)));
    setMinimumWidth(400);
    auto *column = new QVBoxLayout(this);
    title = HudStyle::text(QStringLiteral("Takım arkadaşının yerine bot oynasın mı?"), 20, HudStyle::GOLD, this, true,
                           true);
    title->setMinimumWidth(360);
    column->addWidget(title);
    tally_label = HudStyle::text(QString(), 18, QColor(0xde, 0xeb, 0xf2), this);
    column->addWidget(tally_label);
    auto *row = new QHBoxLayout();
    yes = new QPushButton(QStringLiteral("Evet"), this);
    no = new QPushButton(QStringLiteral("Hayır"), this);
    for (QPushButton *button : {yes, no}) {
        button->setFixedSize(170, 48);
        button->setFocusPolicy(Qt::NoFocus);
        HudStyle::secondary(button);
        row->addWidget(button);
    }
    HudStyle::primary(yes);
    column->addLayout(row);
    connect(yes, &QPushButton::clicked, this, [this] { submit(true); });
    connect(no, &QPushButton::clicked, this, [this] { submit(false); });
    hide();
}

void ReplacementVote::refresh(const QVariantMap &data) {
    packet = data;
    received = MonotonicClock::msec();
    const bool open = !data.isEmpty() && !data.value(QStringLiteral("closed")).toBool();
    setVisible(open);
    if (!open) return;
    _set_buttons(!data.value(QStringLiteral("answered")).toBool());
    tick();
    raise();
}

void ReplacementVote::submit(bool accept) {
    if (packet.isEmpty() || !buttons_enabled()) return;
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
