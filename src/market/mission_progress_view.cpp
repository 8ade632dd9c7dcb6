/*
 * Builds one mission group card from the maps passed to configure(), which creates the header, the
 * milestone track, the mission rows and the reset line in that order. It picks the accent colour
 * first, because the header, the bar and the earned milestones all read it from `tone`. The track
 * has no layout: _build_track() records each marker and chip with its fraction, and
 * _place_markers() turns the fractions into pixels. An event filter repeats that placement
 * whenever the track is resized. Missing map values read as zero or empty text, so an incomplete
 * mission still gets a row.
 */
#include "market/mission_progress_view.h"

#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/currency_ui.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/widget_look.h"
#include "market/inventory_card.h"
#include "market/item_artwork.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace kovrat {

namespace {

// Rounds down, so a figure never reads as reached too early: 66.9 gives 66. A value that can't be
// read as a number gives 0.
qint64 whole_part(const QVariant &value) { return qint64(std::floor(value.toDouble())); }

// Looks at the stored type, not at whether the value could convert. A reward held as the text
// "100" is therefore no number, and prize_text() shows it as a chest.
bool is_number(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

}  // namespace

MissionProgressView::MissionProgressView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MissionProgressView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

qint64 MissionProgressView::percent_of(const QVariantList &missions, const QVariantMap &progress) {
    // A "percent" key wins by being present, even if its value is unreadable and yields 0. The
    // result isn't clamped here; the bar clamps its own copy.
    if (progress.contains(QStringLiteral("percent"))) return whole_part(progress.value(QStringLiteral("percent")));
    double sum = 0.0;
    for (const QVariant &value : missions) {
        const QVariantMap mission = value.toMap();
        // A missing or zero target counts as 1, which keeps the division defined.
        sum += mission.value(QStringLiteral("progress")).toDouble() /
               std::max(1.0, mission.value(QStringLiteral("target")).toDouble());
    }
    // Missions at 3/4 and 1/2 sum to 1.25; over two missions that is 62.5, returned as 62. An
    // empty list divides by 1 and returns 0.
    return qint64(std::floor(100.0 * sum / std::max<double>(1.0, double(missions.size()))));
}

QString MissionProgressView::prize_text(const QVariant &reward) {
    if (is_number(reward)) return QStringLiteral("+%1").arg(whole_part(reward));
    return QStringLiteral("Sandık");
}

QString MissionProgressView::chip_text(const QVariantMap &milestone) {
    const bool earned = milestone.value(QStringLiteral("earned")).toBool();
    return QStringLiteral("%%1\n%2%3")
        .arg(whole_part(milestone.value(QStringLiteral("percent"))))
        .arg(earned ? QStringLiteral("✓ ") : QString(), prize_text(milestone.value(QStringLiteral("reward"))));
}

QString MissionProgressView::task_text(const QString &metric) {
    if (metric == u"goals") return QStringLiteral("Gol at");
    if (metric == u"contributions") return QStringLiteral("Gol veya asist yap");
    if (metric == u"wins") return QStringLiteral("Katkı verdiğin maçı kazan");
    return QStringLiteral("Katkı yap");
}

void MissionProgressView::configure(const QString &kind, const QVariantList &missions, const QVariantMap &progress) {
    const bool daily = kind == u"daily";
    // Must be set before anything below is built: the panel, both header labels and _build_track()
    // take their colour from it.
    tone = daily ? BoutiqueStyle::CYAN : BoutiqueStyle::GOLD;
    WidgetLook::set_panel(this, BoutiqueStyle::accent_plate(tone, 0.5f));
    // Installed as this widget's layout, which is how _build_mission() finds it again through
    // layout().
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(daily ? QStringLiteral("Günlük görevler") : QStringLiteral("Haftalık görevler"));
    title->setObjectName(QStringLiteral("MissionGroupTitle"));
    title->setTextFormat(Qt::PlainText);
    WidgetLook::set_text(title, tone, 28, QString::fromLatin1(AppStyle::FONT));
    header->addWidget(title, 1);
    const qint64 percent = percent_of(missions, progress);
    // The Turkish way: the percent sign before the number.
    percent_label = new QLabel(u'%' + QString::number(percent));
    percent_label->setObjectName(QStringLiteral("MissionPercent"));
    percent_label->setTextFormat(Qt::PlainText);
    WidgetLook::set_text(percent_label, tone, 28, QString::fromLatin1(AppStyle::FONT));
    header->addWidget(percent_label);
    column->addLayout(header);

    // The member is assigned before _build_track() runs, since _place_markers() and eventFilter()
    // work on `track`. It gets no layout, so its height is fixed and its children are placed by
    // hand.
    track = new QWidget;
    track->setObjectName(QStringLiteral("MissionTrack"));
    track->setFixedHeight(TRACK_HEIGHT);
    column->addWidget(track);
    _build_track(track, progress.value(QStringLiteral("milestones")).toList(), percent);

    for (const QVariant &mission : missions) _build_mission(mission.toMap());

    auto *reset = new QLabel(daily ? QStringLiteral("Her gün 00.00 TSİ") : QStringLiteral("Pazartesi 00.00 TSİ"));
    reset->setObjectName(QStringLiteral("MissionReset"));
    reset->setTextFormat(Qt::PlainText);
    WidgetLook::set_text(reset, BoutiqueStyle::MUTED, 14);
    column->addWidget(reset);
}

// Creates the bar first and then the markers and chips, so that these siblings stack above it.
void MissionProgressView::_build_track(QWidget *area, const QVariantList &milestones, qint64 percent) {
    bar = new QProgressBar(area);
    bar->setObjectName(QStringLiteral("MissionGroupProgress"));
    bar->setRange(0, 100);
    // The label may show more than 100, but the bar's value has to stay within its range: 120
    // fills it completely.
    bar->setValue(int(std::clamp<qint64>(percent, 0, 100)));
    bar->setTextVisible(false);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #0b1a26; border: none; border-radius: 4px; }"
                                      "QProgressBar::chunk { background: %1; border-radius: 4px; }")
                           .arg(tone.name()));
    const QColor muted = BoutiqueStyle::MUTED;
    for (const QVariant &value : milestones) {
        const QVariantMap milestone = value.toMap();
        const bool earned = milestone.value(QStringLiteral("earned")).toBool();
        const QColor colour = earned ? tone : muted;
        const double fraction = double(whole_part(milestone.value(QStringLiteral("percent")))) / 100.0;
        auto *marker = new QWidget(area);
        marker->setObjectName(QStringLiteral("MilestoneMarker"));
        marker->setProperty("earned", earned);
        marker->setAttribute(Qt::WA_StyledBackground);
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        marker->setStyleSheet(QStringLiteral("background: %1;").arg(colour.name()));
        marker->resize(3, 22);
        markers.append({marker, fraction});
        auto *chip = new QLabel(chip_text(milestone), area);
        chip->setObjectName(QStringLiteral("MilestoneChip"));
        chip->setProperty("earned", earned);
        chip->setTextFormat(Qt::PlainText);
        chip->setAlignment(Qt::AlignCenter);
        chip->setToolTip(earned ? QStringLiteral("Ödül eklendi") : QStringLiteral("İlerleme ödülü"));
        WidgetLook::set_text(chip, colour, 12, QString(), QStringLiteral("background: #0b1a26; padding: 1px 4px;"));
        // No layout sizes the chip, so it takes its own size here, after the text style has set
        // font and padding. _place_markers() needs that width to centre it.
        chip->adjustSize();
        chips.append({chip, fraction});
    }
    // The card's layout sizes the track later and on every resize, so the first placement below
    // works only with the width of the moment.
    area->installEventFilter(this);
    _place_markers();
}

// Converts fractions to pixels for the current width. It can be repeated freely, because it moves
// existing widgets and changes no stored fraction.
void MissionProgressView::_place_markers() {
    if (!track || !bar) return;
    const int width = track->width();
    bar->setGeometry(0, 6, width, 8);
    for (const auto &[marker, fraction] : markers) {
        // Half the marker's width is taken off to centre it: at width 400 and fraction 0.5, a 3
        // pixel marker starts at 199.
        marker->move(int(std::lround(fraction * width)) - marker->width() / 2, 0);
    }
    for (const auto &[chip, fraction] : chips) {
        const int x = int(std::lround(fraction * width)) - chip->width() / 2;
        // Chips stay inside the track: at width 400, a 60 pixel chip for 100 percent moves from
        // 370 back to 340. The inner max keeps the upper bound from falling below 0 when the track
        // is narrower than the chip, as std::clamp requires.
        chip->move(std::clamp(x, 0, std::max(0, width - chip->width())), 24);
    }
}

bool MissionProgressView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == track && event->type() == QEvent::Resize) _place_markers();
    // The resize is only observed; the base class decides whether the event goes on to the track.
    return QWidget::eventFilter(watched, event);
}

// Appends one row to the column that configure() installed, so it can't run before that. Rows
// appear in the order of the calls.
void MissionProgressView::_build_mission(const QVariantMap &mission) {
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    const QString metric = mission.value(QStringLiteral("metric")).toString();
    static const QHash<QString, QString> ICONS{{"goals", "goal.webp"}, {"contributions", "assist.webp"}, {"wins", "win.webp"}};
    auto *icon = new ItemArtwork;
    icon->setObjectName(QStringLiteral("MissionIcon"));
    icon->setFixedSize(42, 42);
    // A metric outside the table gets the currency icon, matching the general wording task_text()
    // falls back to.
    icon->set_picture(ICONS.contains(metric)
                          ? PackagedImage::load(QString::fromLatin1(InventoryCard::MISSION_ART_DIR) + ICONS.value(metric))
                          : PackagedImage::load(QString::fromLatin1(CurrencyUI::ICON), QSize(84, 84)));
    row->addWidget(icon);
    auto *task = new QLabel(task_text(metric));
    task->setObjectName(QStringLiteral("MissionTask"));
    task->setTextFormat(Qt::PlainText);
    task->setWordWrap(true);
    WidgetLook::set_text(task, BoutiqueStyle::TEXT, 18);
    row->addWidget(task, 1);
    const qint64 done = whole_part(mission.value(QStringLiteral("progress")));
    const qint64 target = whole_part(mission.value(QStringLiteral("target")));
    auto *tally = new QLabel(QStringLiteral("%1/%2").arg(done).arg(target));
    tally->setObjectName(QStringLiteral("MissionTally"));
    tally->setTextFormat(Qt::PlainText);
    // Compares the floored figures the label shows, so 2.9 of 3 reads "2/3" and isn't coloured as
    // done.
    WidgetLook::set_text(tally, done >= target ? BoutiqueStyle::CYAN : BoutiqueStyle::TEXT, 18);
    row->addWidget(tally);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

}  // namespace kovrat
