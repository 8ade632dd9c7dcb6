/*
 * Fills a caller's widget with one of two training pages: the free pitch and bot match cards, or
 * the cards of the personal record drills. The small helpers build styled pieces and append them
 * to the parent's layout, so the order of calls is the order on the page. Nothing is kept between
 * calls: the widgets belong to their Qt parents, and the callbacks are copied into the click
 * handlers, so they outlive the call that built the page.
 */
#include "menu/training_screen.h"

#include "core/sim/game_config.h"
#include "core/records/practice_record.h"
#include "core/base/strict.h"
#include "engine/text/font_library.h"
#include "kit/ui/widget_look.h"
#include "menu/menu_style.h"
#include "menu/mode_illustration.h"
#include "core/records/match_labels.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace kovrat {

namespace {

// A label of the training pages in the menus' look, its face and size written into its own style sheet so that
// the page shell's theme around it keeps them.
QLabel *text(bool wrap, const QString &value, QWidget *parent, int font_size = 18, const QColor &color = MenuStyle::TEXT) {
    QLabel *label = wrap ? MenuStyle::wrapped(value, parent, font_size, color)
                         : MenuStyle::label(value, parent, font_size, color);
    // Sizes from 24 up use the display face: a card's title at 36 gets it, its detail at 21 does
    // not.
    WidgetLook::set_text(label, color, font_size,
                         font_size >= 24 ? QString::fromUtf8(FontLibrary::DISPLAY_FONT) : QString(),
                         QStringLiteral("background: transparent;"));
    return label;
}

// Returns the parent's box layout whatever its direction, which is how cards placed in a row end
// up side by side. A parent must have a box layout or none, because Qt does not install a second
// layout on a widget.
QBoxLayout *column_layout(QWidget *parent) {
    if (auto *box = qobject_cast<QBoxLayout *>(parent->layout())) return box;
    auto *box = new QVBoxLayout(parent);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

// Appends the button to the parent's layout, so it lands below whatever was added earlier.
QPushButton *action(const QString &caption, const char *node, QWidget *parent, int height, bool primary) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromUtf8(node));
    button->setMinimumHeight(height);
    MenuStyle::button(button, primary);
    column_layout(parent)->addWidget(button);
    return button;
}

void bot_card(QWidget *row, int team_size, int difficulty, const TrainingScreen::Bots &bots) {
    QWidget *column = TrainingScreen::card(row, QStringLiteral("02  /  MAÇA HAZIRLAN"), QStringLiteral("Bot maçı"),
                                           QStringLiteral("Takımını seç. Kırmızı ve mavi arasında gerçek maç "
                                                          "kurallarıyla oyna."));
    auto *choices = new QWidget(column);
    auto *line = new QHBoxLayout(choices);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    auto *sizes = new QComboBox(choices);
    sizes->setObjectName(QStringLiteral("TrainingTeamSize"));
    for (int size = 1; size <= TrainingScreen::MAX_TEAM_SIZE; ++size) {
        // The single argument replaces both markers, so 3 reads "3 v 3". The number is also stored
        // as item data, which the start button reads back instead of parsing the label.
        sizes->addItem(QStringLiteral("%1 v %1").arg(size), size);
    }
    // findData gives -1 for a size that is not offered; the maximum turns that into the first
    // entry, 1 v 1.
    sizes->setCurrentIndex(std::max(0, sizes->findData(team_size)));
    auto *levels = new QComboBox(choices);
    levels->setObjectName(QStringLiteral("TrainingDifficulty"));
    levels->addItems(MatchLabels::BOT_LABELS);
    // With four labels, a difficulty of 7 selects index 3 and -1 selects index 0. The label list
    // must not be empty, since std::clamp needs an upper bound no lower than the lower one.
    levels->setCurrentIndex(std::clamp(difficulty, 0, int(MatchLabels::BOT_LABELS.size()) - 1));
    for (QComboBox *box : {sizes, levels}) {
        MenuStyle::choice(box);
        box->setMinimumHeight(52);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        line->addWidget(box);
    }
    column_layout(column)->addWidget(choices);
    QPushButton *start = action(QStringLiteral("BOT MAÇINI BAŞLAT  ›"), "StartBotMatch", column, 58, false);
    // The boxes are read at the click, so the player's latest choice counts, not the values the
    // page was built with. `bots` is copied into the handler because the reference may be gone by
    // then.
    QObject::connect(start, &QPushButton::clicked, start, [sizes, levels, bots] {
        if (bots) bots(sizes->currentData().toInt(), levels->currentIndex());
    });
}

void free_card(QWidget *row, const TrainingScreen::Free &free) {
    QWidget *column = TrainingScreen::card(row, QStringLiteral("01  /  KENDİ TEMPONDA"), QStringLiteral("Serbest saha"),
                                           QStringLiteral("Botsuz, süresiz bir saha.\nHareket, kamera ve tek "
                                                          "dokunuşla vuruşu dene."));
    text(true, QStringLiteral("Sahadan çıkmadan ayarlarını değiştir.\nİsteğe bağlı kontrol rehberiyle öğren."),
                       column, 20, MenuStyle::MUTED);
    QPushButton *enter = action(QStringLiteral("SERBEST SAHAYA GİR  ›"), "StartFreePractice", column, 58, true);
    // Copies the callback, for the same reason as in bot_card, and tests it because it may be
    // empty.
    QObject::connect(enter, &QPushButton::clicked, enter, [free] {
        if (free) free();
    });
}

// The drill's packaged picture, or the drill drawn as a pitch when no picture is packaged.
QWidget *drill_picture(const QString &drill, QWidget *parent) {
    static const QHash<QString, QString> PICTURES{{"shot", ":/assets/ui/missions/goal.webp"},
                                                  {"dribble", ":/assets/ui/modes/practice.webp"},
                                                  {"pass", ":/assets/ui/missions/assist.webp"}};
    static const QHash<QString, QString> DRAWN{{"shot", "penalty"}, {"dribble", "practice"}, {"pass", "quick"}};
    const QString path = PICTURES.value(drill);
    QWidget *picture = nullptr;
    // An unknown drill has an empty path and falls through to the drawn pitch, which then uses the
    // "practice" drawing.
    if (!path.isEmpty() && QFile::exists(path)) {
        auto *label = new QLabel(parent);
        label->setPixmap(QPixmap(path));
        // Stretches the picture to the label's size, without keeping its proportions.
        label->setScaledContents(true);
        picture = label;
    } else {
        auto *drawn = new ModeIllustration(parent);
        drawn->select(DRAWN.value(drill, QStringLiteral("practice")));
        picture = drawn;
    }
    // Name, height and size policy are set once for both kinds, so a card has the same layout
    // whichever picture it got.
    picture->setObjectName(QStringLiteral("DrillPicture"));
    picture->setFixedHeight(142);
    picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return picture;
}

}  // namespace

// Returns the frame with its column layout already in place, so callers can go on adding controls
// below the texts with action() or column_layout().
QWidget *TrainingScreen::card(QWidget *parent, const QString &eyebrow, const QString &title, const QString &detail) {
    auto *frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("TrainingCard"));
    MenuStyle::plate(frame);
    frame->setMinimumWidth(330);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(18);
    text(false, eyebrow, frame, 17, MenuStyle::GOLD);
    text(false, title, frame, 36);
    QLabel *detail_text = text(true, detail, frame, 21);
    detail_text->setMinimumSize(290, 90);
    // The parent's layout decides the direction. A row must therefore have its horizontal layout
    // before the first card is made, or column_layout would give it a vertical one.
    column_layout(parent)->addWidget(frame);
    return frame;
}

void TrainingScreen::populate(QWidget *parent, int team_size, int difficulty, const Free &free, const Bots &bots,
                              const Records &records) {
    QBoxLayout *column = column_layout(parent);
    // Without a callback the button is left out altogether, which is why its handler can call
    // `records` without testing it again.
    if (records) {
        QPushButton *open = action(QStringLiteral("KENDİNİ GEÇ  ›"), "OpenPracticeRecords", parent, 54, true);
        QObject::connect(open, &QPushButton::clicked, open, [records] { records(); });
    }
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("TrainingCards"));
    // Must exist before free_card and bot_card run, since they add themselves to this row's
    // layout. Their order here puts the free pitch first.
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(20);
    free_card(row, free);
    bot_card(row, team_size, difficulty, bots);
    column->addWidget(row);
    text(true, QStringLiteral("Bu antrenmanlar çevrimdışı oynanır. Ödül veya sıralama puanı vermez."), parent,
                       17, MenuStyle::MUTED);
}

// Builds one card per entry of PracticeRecord::TITLES, in that container's order. `records` maps a
// drill to its best time in ticks, and a drill without an entry still gets a card.
void TrainingScreen::populate_records(QWidget *parent, const QVariantMap &records, const Launch &launch) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("PracticeRecordCards"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    for (const auto &[drill, title] : PracticeRecord::TITLES) {
        auto *frame = new QWidget(row);
        frame->setObjectName(QStringLiteral("RecordCard_") + drill);
        MenuStyle::plate(frame);
        frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(drill_picture(drill, frame));
        text(false, title, frame, 29, MenuStyle::GOLD);
        // A drill missing from the map yields an invalid QVariant, which record_text shows as a
        // first attempt.
        text(false, record_text(records.value(drill)), frame, 18, MenuStyle::MUTED)
            ->setObjectName(QStringLiteral("RecordTime"));
        text(true, PracticeRecord::detail(drill), frame, 18)->setMinimumHeight(48);
        QPushButton *start = action(QStringLiteral("BAŞLAT  ›"), "", frame, 52, true);
        // The name is set here because it includes the drill: "shot" gives "Record_shot".
        start->setObjectName(QStringLiteral("Record_") + drill);
        // The init-capture copies the drill's name into the handler; before C++20 a structured
        // binding cannot be captured by its plain name.
        QObject::connect(start, &QPushButton::clicked, start, [launch, drill = drill] {
            if (launch) launch(drill);
        });
        line->addWidget(frame);
    }
    column_layout(parent)->addWidget(row);
}

QString TrainingScreen::record_text(const QVariant &ticks) {
    // A missing value, a zero, or one above the time limit counts as no record and gives the
    // first-attempt text, so damaged data does not appear as a time.
    const std::optional<qint64> best = Strict::whole(ticks, 1, PracticeRecord::TIME_LIMIT);
    if (!best) return QStringLiteral("İlk deneme");
    return QStringLiteral("Rekor ") + PracticeRecord::time_text(*best);
}

}  // namespace kovrat
