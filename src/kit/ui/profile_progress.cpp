/*
 * Turns an experience record into a text line with a bar, and into a level number on a separate
 * badge label. Record values pass through one tolerant number reader, so missing or malformed
 * fields count as 0. The QProgressBar keeps the range and value but paints nothing visible; the
 * ProgressSurface laid over it receives the matching ratio, so both must be updated together. An
 * empty record hides the widgets instead of showing zeros.
 */
#include "kit/ui/profile_progress.h"

#include "kit/ui/app_style.h"
#include "kit/ui/level_badge.h"
#include "kit/ui/progress_surface.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

#include <QGraphicsDropShadowEffect>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace kovrat {
namespace {

// A record's whole number: a real such as 7.0 counts as 7; anything unreadable as 0.
qint64 whole(const QVariant &value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    // The finite check must come before the cast, since converting NaN or infinity to an integer
    // is undefined. The cast drops the fraction, so 7.9 gives 7.
    return ok && std::isfinite(number) ? static_cast<qint64>(number) : 0;
}

}  // namespace

ProfileProgress::ProfileProgress(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProfileProgress"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    value_label = new QLabel;
    value_label->setObjectName(QStringLiteral("ProfileExperience"));
    value_label->setTextFormat(Qt::PlainText);
    value_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    WidgetLook::set_text(value_label, VALUE_COLOR, 15, QString::fromLatin1(AppStyle::FONT));
    // With no blur and an offset of one pixel down, the shadow is a crisp dark edge under the
    // digits. The label takes ownership of the effect.
    auto *shadow = new QGraphicsDropShadowEffect(value_label);
    shadow->setColor(OUTLINE);
    shadow->setBlurRadius(0);
    shadow->setOffset(0, 1);
    value_label->setGraphicsEffect(shadow);
    column->addWidget(value_label);
    meter = new QProgressBar;
    meter->setObjectName(QStringLiteral("ProfileExperienceBar"));
    meter->setMinimumHeight(9);
    meter->setTextVisible(false);
    // The bar draws nothing of its own: the metal track beneath shows the fill.
    meter->setStyleSheet(WidgetLook::selector(meter) + QStringLiteral(" { background: transparent; border: none; } ") +
                         WidgetLook::selector(meter) + QStringLiteral("::chunk { background: transparent; }"));
    // The false asks for the track form, not the medallion. As a child of the meter, the surface
    // moves and hides with it.
    meter_finish = new ProgressSurface(QStringLiteral("ExperienceTrack"), false, meter);
    UiTree::fill_parent(meter_finish);
    column->addWidget(meter);
    for (QWidget *part : {static_cast<QWidget *>(this), static_cast<QWidget *>(value_label),
                          static_cast<QWidget *>(meter)}) {
        UiTree::ignore_pointer(part);
    }
    // Stays hidden until show_experience() gets a record with content.
    hide();
}

void ProfileProgress::show_experience(const QVariantMap &experience) {
    if (experience.isEmpty()) {
        hide();
        return;
    }
    // Negative experience is shown as 0, so the bar's value cannot fall below its range.
    const qint64 xp = std::max<qint64>(0, whole(experience.value(QStringLiteral("xp"))));
    const qint64 next = whole(experience.value(QStringLiteral("next_xp")));
    // The text keeps the full numbers even where the bar is capped: 1200 of 1000 reads "1200 /
    // 1000 XP" over a full bar.
    value_label->setText(QStringLiteral("%1 / %2 XP").arg(xp).arg(next));
    if (next <= 0) {
        // No next level to reach: an empty bar, never a division by zero (nor Qt's busy bar of a 0..0 range).
        meter->setRange(0, 1);
        meter->setValue(0);
        meter_finish->set_fill_ratio(0.0);
    } else {
        // QProgressBar counts in int, so a larger target is capped at the int maximum before the
        // cast.
        const int maximum = static_cast<int>(std::min<qint64>(next, std::numeric_limits<int>::max()));
        // The range goes first, because QProgressBar ignores a value outside its current range.
        // For the same reason the value is capped at the maximum.
        meter->setRange(0, maximum);
        meter->setValue(static_cast<int>(std::min<qint64>(xp, maximum)));
        // The division is done in double; 250 of 1000 gives 0.25, where integers would give 0.
        meter_finish->set_fill_ratio(double(meter->value()) / double(maximum));
    }
    show();
}

QLabel *ProfileProgress::badge(int diameter) {
    // No parent is passed, so the caller must place the label before set_level() shows it; a label
    // without a parent would open as its own window.
    auto *label = new LevelBadge(diameter);
    label->hide();
    return label;
}

void ProfileProgress::set_level(QLabel *label, const QVariantMap &experience) {
    if (label == nullptr) {
        return;
    }
    if (experience.isEmpty()) {
        label->hide();
        return;
    }
    // A record that has other fields but no level shows 0.
    const qint64 level = whole(experience.value(QStringLiteral("level")));
    label->setText(QString::number(level));
    label->setToolTip(QStringLiteral("Seviye %1").arg(level));
    label->show();
}

}  // namespace kovrat
