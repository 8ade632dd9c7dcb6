/*
 * Builds the profile page's shell once in configure(): header, tab rail, scrolling body and
 * footer, stacked in one column. Pressing a tab only emits tab_requested; select_tab() then
 * adjusts the highlight, heading and scrolling when it is called, and the content has to be added
 * separately. For the overview tab that content comes from overview(), which places a hero card
 * beside a details column with its own scroll area. Both halves read the same model map, where
 * missing entries fall back to defaults. The static builders action(), tile() and match_row() make
 * the repeated pieces.
 */
#include "market/profile_screen.h"

#include "core/catalog/color_hex.h"
#include "core/catalog/remote_market.h"
#include "core/records/match_journal.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/profile_portrait.h"
#include "kit/ui/profile_progress.h"
#include "kit/ui/safe_margin.h"
#include "kit/ui/touch_scroll.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// Sections:
//   1. tabs and static builders
//   2. the shell: header, rail, body
//   3. tab selection
//   4. the overview: hero card and details column

namespace kovrat {
namespace {

QColor hex(const char *text) { return ColorHex::color(QString::fromLatin1(text)); }

constexpr int PORTRAIT_SIZE = 190;
constexpr int BADGE_SIZE = 42;
const QString DEFAULT_HEADING = QStringLiteral("OYUNCU PROFİLİ");

// Creates a label, appends it to the layout and returns it, so callers can still set its name,
// alignment or wrapping.
QLabel *plain(QBoxLayout *parent, const QString &text, int size, const QColor &color) {
    auto *label = new QLabel(text);
    // Names and the bio are the player's own text: never rich text.
    label->setTextFormat(Qt::PlainText);
    // Sizes from DISPLAY_FONT_FROM upwards use the app's display font; smaller ones pass no
    // family.
    WidgetLook::set_text(label, color, size,
                         size >= RoomScreen::DISPLAY_FONT_FROM ? QString::fromLatin1(AppStyle::FONT) : QString());
    parent->addWidget(label);
    return label;
}

// Gives the fallback when the key is missing or its value doesn't convert to an integer, which
// lets a caller tell "unknown" from 0 by passing -1.
qint64 whole(const QVariantMap &map, const char *key, qint64 fallback = 0) {
    bool ok = false;
    const qint64 value = map.value(QString::fromLatin1(key)).toLongLong(&ok);
    return ok ? value : fallback;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Tabs and static builders

const QStringList ProfileScreen::TAB_IDS{QStringLiteral("overview"), QStringLiteral("history"),
                                         QStringLiteral("titles"), QStringLiteral("frames"),
                                         QStringLiteral("account")};
// Paired with TAB_IDS by position: _build_rail() reads the label at each id's index. A new tab
// needs an entry at the same place in both lists.
const QStringList ProfileScreen::TAB_LABELS{QStringLiteral("GENEL BAKIŞ"), QStringLiteral("MAÇ GEÇMİŞİ"),
                                            QStringLiteral("UNVANLAR"), QStringLiteral("ÇERÇEVELER"),
                                            QStringLiteral("HESAP")};

// Also knows "edit", which has no button in the rail. The overview and unknown ids get the default
// heading.
QString ProfileScreen::heading_for(const QString &tab) {
    if (tab == u"history") return QStringLiteral("MAÇ GEÇMİŞİ");
    if (tab == u"titles") return QStringLiteral("UNVAN KOLEKSİYONU");
    if (tab == u"frames") return QStringLiteral("ÇERÇEVE KOLEKSİYONU");
    if (tab == u"account") return QStringLiteral("HESABIN");
    if (tab == u"edit") return QStringLiteral("PROFİLİ DÜZENLE");
    return DEFAULT_HEADING;
}

ProfileScreen::ProfileScreen(const RemoteMarket &remote_market, QWidget *parent)
    : RoomScreen(parent), market(remote_market) {
    setObjectName(QStringLiteral("ProfileScreen"));
}

// Both the callback and the parent are optional: without a parent the caller must place the
// button. The callback is stored in the connection and lives as long as the button, so whatever it
// captures must last that long too.
QPushButton *ProfileScreen::action(const QString &value, std::function<void()> callback, QBoxLayout *parent) {
    auto *button = new QPushButton(value);
    BoutiqueStyle::apply(button);
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    if (callback) QObject::connect(button, &QPushButton::clicked, button, [callback] { callback(); });
    if (parent) parent->addWidget(button);
    return button;
}

// Returns the column inside the panel, not the panel, so callers can fill it directly. The panel
// expands sideways, which lets several tiles share a row.
QVBoxLayout *ProfileScreen::tile(QBoxLayout *parent) {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("ProfileTile"));
    const BoxStyle plate = BoutiqueStyle::plate(hex("0b1b26e8"), hex("344650"));
    WidgetLook::set_panel(panel, plate);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(panel);
    // Taking the margins from the plate keeps the layout in step with the style it is drawn with.
    column->setContentsMargins(plate.content_margins);
    column->setSpacing(3);
    if (parent) parent->addWidget(panel);
    return column;
}

// Matches the exact words that MatchJournal::outcome() yields in match_row(). Any other text gets
// the draw colour, so a change of wording there has to be repeated here.
QColor ProfileScreen::outcome_color(const QString &outcome) {
    if (outcome == u"Galibiyet") return WIN_COLOR;
    if (outcome == u"Mağlubiyet") return LOSS_COLOR;
    return DRAW_COLOR;
}

QWidget *ProfileScreen::match_row(QBoxLayout *parent, const QVariantMap &entry) {
    const QString outcome = MatchJournal::outcome(entry);
    const QColor accent = outcome_color(outcome);
    const QColor base = hex("344650");
    // Moves the neutral border 35 percent of the way towards the outcome colour, channel by
    // channel: from 52 towards 252 gives 52 + 200 * 0.35 = 122. The border hints at the result
    // without competing with the text.
    const QColor edge = QColor::fromRgbF(base.redF() + (accent.redF() - base.redF()) * 0.35,
                                         base.greenF() + (accent.greenF() - base.greenF()) * 0.35,
                                         base.blueF() + (accent.blueF() - base.blueF()) * 0.35);
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("ProfileMatchRow"));
    BoxStyle plate = BoutiqueStyle::plate(hex("0b1b26e8"), edge);
    // A thicker left edge forms the coloured strip. It has to be set before the plate is handed to
    // set_panel().
    plate.border_width.setLeft(3);
    WidgetLook::set_panel(panel, plate);
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(plate.content_margins);
    const qint64 size = whole(entry, "size", 1);
    // One argument fills both places, so a size of 3 reads "3v3". An entry without a size counts
    // as 1.
    QLabel *format = plain(line, QStringLiteral("%1v%1").arg(size), 17, BoutiqueStyle::MUTED);
    format->setObjectName(QStringLiteral("MatchRowFormat"));
    QLabel *result = plain(line, outcome, 18, accent);
    result->setObjectName(QStringLiteral("MatchRowOutcome"));
    // The outcome takes the spare width, which keeps the score at the right end.
    line->setStretchFactor(result, 1);
    QLabel *score = plain(line, QStringLiteral("%1  –  %2").arg(whole(entry, "red")).arg(whole(entry, "blue")), 18,
                          BoutiqueStyle::TEXT);
    score->setObjectName(QStringLiteral("MatchRowScore"));
    // Without a parent layout the row is only returned, and the caller has to place it.
    if (parent) parent->addWidget(panel);
    return panel;
}

// ---------------------------------------------------------------------------------------------------------
// The shell

void ProfileScreen::configure(const QString &, const QString &, std::function<void()> back) {
    if (parentWidget() != nullptr) UiTree::fill_parent(this);
    BoutiqueStyle::make_theme()->apply(this);
    BoutiqueStyle::background(this);
    margin = new SafeMargin(this);
    margin->setObjectName(QStringLiteral("ProfileSafeMargin"));
    UiTree::fill_parent(margin);
    margin->set_base(20);
    shell = new QWidget;
    shell->setObjectName(QStringLiteral("ProfileShell"));
    auto *column = new QVBoxLayout(shell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The three builders below append to the shell's column, so their order is the order on
    // screen. They fetch that column through shell->layout(), which is why it exists before they
    // run.
    margin->content_layout()->addWidget(shell);
    _build_header(std::move(back));
    _build_rail();
    _build_body();
    // Possible only now, because _build_body() creates the scroll area.
    margin->keyboard_scroll = body_scroll;
    margin->show();
    // Comes last, since it works on the navigation buttons, the heading, the edit button and the
    // body built above.
    select_tab(QStringLiteral("overview"));
}

void ProfileScreen::_build_header(std::function<void()> back) {
    header = new QWidget;
    header->setObjectName(QStringLiteral("ProfileHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    auto *back_button = new QPushButton(BACK_CAPTION);
    back_button->setObjectName(QStringLiteral("RoomBack"));
    BoutiqueStyle::apply(back_button);
    back_button->setMinimumSize(94, 52);
    // Without a callback the back button is still shown but has nothing connected.
    if (back) connect(back_button, &QPushButton::clicked, this, [back] { back(); });
    row->addWidget(back_button, 0, Qt::AlignVCenter);
    heading = BoutiqueStyle::label(DEFAULT_HEADING, header, 32, BoutiqueStyle::TEXT);
    heading->setObjectName(QStringLiteral("RoomHeading"));
    // The heading absorbs the spare width, so the edit button keeps to the far side of the row.
    row->setStretchFactor(heading, 1);
    edit_button = new QPushButton(QStringLiteral("PROFİLİ DÜZENLE  ›"));
    edit_button->setObjectName(QStringLiteral("EditPlayerProfile"));
    BoutiqueStyle::apply(edit_button);
    edit_button->setMinimumHeight(48);
    // font() gives read-only access, so the size is changed on a copy and set again.
    QFont font = edit_button->font();
    font.setPixelSize(19);
    edit_button->setFont(font);
    connect(edit_button, &QPushButton::clicked, this, &ProfileScreen::edit_requested);
    row->addWidget(edit_button, 0, Qt::AlignVCenter);
    AppStyle::brand(header, 90);
    qobject_cast<QVBoxLayout *>(shell->layout())->addWidget(header);
}

void ProfileScreen::_build_rail() {
    auto *rail = new QWidget;
    rail->setObjectName(QStringLiteral("ProfileTabs"));
    auto *row = new QHBoxLayout(rail);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (qsizetype i = 0; i < TAB_IDS.size(); ++i) {
        // Copied for each button, so its handler still holds the right id after the loop has
        // ended.
        const QString id = TAB_IDS.at(i);
        // The press only reports the id. The highlight doesn't move until select_tab() is called,
        // so a request that isn't followed leaves the page as it was.
        QPushButton *button = action(TAB_LABELS.at(i), [this, id] { emit tab_requested(id); }, row);
        button->setObjectName(QStringLiteral("ProfileTab_") + id);
        // Replaces the minimum height of 48 that action() sets.
        button->setFixedHeight(56);
        QFont font = button->font();
        font.setPixelSize(18);
        button->setFont(font);
        row->setStretchFactor(button, 1);
        // Kept by id, so that select_tab() can light the chosen button and dim the others.
        navigation.insert(id, button);
    }
    qobject_cast<QVBoxLayout *>(shell->layout())->addWidget(rail);
}

// Creates the parts that change with the tab: the page inside its scroll area, the status line and
// a footer row that starts out empty.
void ProfileScreen::_build_body() {
    auto *column = qobject_cast<QVBoxLayout *>(shell->layout());
    body_scroll = new TouchScroll;
    body_scroll->setObjectName(QStringLiteral("ProfileBodyScroll"));
    body_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_scroll->setFrameShape(QFrame::NoFrame);
    body_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    page = new QWidget;
    page->setObjectName(QStringLiteral("ProfilePage"));
    page->setAttribute(Qt::WA_TranslucentBackground, true);
    // The rule is tied to a selector because a bare background rule would also apply to the page's
    // children.
    page->setStyleSheet(WidgetLook::selector(page) + QStringLiteral(" { background: transparent; }"));
    auto *page_column = new QVBoxLayout(page);
    page_column->setContentsMargins(0, 0, 0, 0);
    page_column->setSpacing(12);
    body_scroll->setWidget(page);
    // The page follows the viewport's size instead of keeping its own. The overview depends on
    // this to fill the body.
    body_scroll->setWidgetResizable(true);
    body_scroll->viewport()->setAutoFillBackground(false);
    // The only stretch given here goes to the body, so it takes the height the other rows leave
    // over.
    column->addWidget(body_scroll, 1);
    status = text(QString(), shell, 16, hex("f4bd83"));
    status->setObjectName(QStringLiteral("RoomStatus"));
    status->setWordWrap(true);
    // Reserves room for the message while the text is empty, so the body doesn't jump when one
    // appears.
    status->setMinimumHeight(20);
    footer = new QWidget;
    footer->setObjectName(QStringLiteral("ProfileActions"));
    auto *actions = new QHBoxLayout(footer);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(12);
    column->addWidget(footer);
}

QVBoxLayout *ProfileScreen::body() const { return page ? qobject_cast<QVBoxLayout *>(page->layout()) : nullptr; }

// ---------------------------------------------------------------------------------------------------------
// Tab selection

void ProfileScreen::select_tab(const QString &id) {
    // Changes the frame around the content only: it neither clears the page nor fills it.
    selected = id;
    // An id outside the rail, such as "edit", matches no entry and leaves every button unlit.
    for (auto it = navigation.cbegin(); it != navigation.cend(); ++it) BoutiqueStyle::navigation(it.value(), it.key() == id);
    // Hidden while editing, where it would lead to the same place, and on the overview, whose hero
    // card carries its own main button.
    if (edit_button) edit_button->setVisible(id != u"edit" && id != u"overview");
    if (heading) heading->setText(heading_for(id));
    if (!body_scroll || !page) return;
    auto *column = body();
    if (id == u"overview") {
        // The overview keeps its own scroll area: the page fills the body, which neither scrolls nor drags.
        body_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Drops the position left by a longer tab; with the scroll bar off, the overview could
        // otherwise start out shifted.
        body_scroll->verticalScrollBar()->setValue(0);
        // Fingers go to the overview's own scroll area: the body left alone would still follow a drag.
        body_scroll->input_enabled = false;
        // Ends a drag that may be under way at the moment of the switch.
        body_scroll->cancel_gesture();
        // The scroll area itself stays enabled, because disabling a widget in Qt disables its
        // children too, and with them the overview's buttons.
        body_scroll->setEnabled(true);
        // Without an alignment the column stretches its content over the full height. The other
        // tabs use AlignTop, so short lists gather at the top.
        if (column) column->setAlignment(Qt::Alignment());
        page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        // Undoes the overview's settings one by one: scroll bar, touch input, alignment and size
        // policy. A setting changed in one branch needs its counterpart in the other.
        body_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        body_scroll->input_enabled = true;
        if (column) column->setAlignment(Qt::AlignTop);
        page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Overview

void ProfileScreen::overview(const QVariantMap &model) {
    QVBoxLayout *column = body();
    // Nothing can be shown before configure() has built the page. Each call appends another row,
    // so earlier content has to be removed beforehand.
    if (!column) return;
    auto *row_widget = new QWidget;
    row_widget->setObjectName(QStringLiteral("ProfileOverview"));
    auto *row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    QWidget *hero = _hero(model);
    hero->setMinimumWidth(260);
    // The stretch factors 118 and 150 divide the width: of 1072 pixels without the spacing, the
    // hero gets 472 and the details get 600, as long as the minimum widths allow it.
    row->addWidget(hero, 118);
    row->addWidget(_details(model), 150);
    // The stretch lets the row fill the page's height, which works together with the alignment
    // select_tab() clears for this tab.
    column->addWidget(row_widget, 1);
}

// Builds the card from top to bottom: portrait with level badge, nickname, experience, title,
// frame, bio and one main button. "registered" decides whether the nickname can be edited and what
// the main button asks for.
QWidget *ProfileScreen::_hero(const QVariantMap &model) {
    const bool registered = model.value(QStringLiteral("registered")).toBool();
    const QVariantMap experience = model.value(QStringLiteral("experience")).toMap();
    auto *hero = new QWidget;
    hero->setObjectName(QStringLiteral("ProfileHero"));
    // The gold top edge marks the card; its other edges stay hairlines of the same gold.
    BoxStyle plate = BoutiqueStyle::plate(hex("0a1824e8"), BoutiqueStyle::GOLD);
    plate.border_width.setTop(3);
    WidgetLook::set_panel(hero, plate);
    auto *column = new QVBoxLayout(hero);
    column->setContentsMargins(plate.content_margins);
    column->setSpacing(8);

    auto *emblem = new ProfilePortrait(market);
    emblem->setObjectName(QStringLiteral("ProfileEmblem"));
    emblem->disk_skin = model.value(QStringLiteral("avatar")).toString();
    const QString frame = model.value(QStringLiteral("frame")).toString();
    // A profile with no frame chosen is shown with the starter frame.
    emblem->set_frame_id(frame.isEmpty() ? QStringLiteral("starter") : frame);
    emblem->setFixedSize(PORTRAIT_SIZE, PORTRAIT_SIZE);
    column->addWidget(emblem, 0, Qt::AlignHCenter);
    QLabel *badge = ProfileProgress::badge(BADGE_SIZE);
    // The badge is a child of the portrait and in no layout, so it stays on the portrait's top
    // left corner wherever the column puts it.
    badge->setParent(emblem);
    badge->move(0, 0);
    ProfileProgress::set_level(badge, experience);
    if (!experience.isEmpty()) badge->setToolTip(QStringLiteral("Seviye %1").arg(whole(experience, "level", 1)));

    const QString nickname = model.value(QStringLiteral("nickname")).toString();
    // A registered player's nickname is a flat button that opens the name editing; otherwise it is
    // a plain label. Both carry the same object name, so code that looks it up must not assume the
    // type.
    if (registered) {
        auto *name = new QPushButton(nickname);
        name->setFlat(true);
        name->setToolTip(QStringLiteral("Kullanıcı adını düzenle"));
        WidgetLook::set_text(name, BoutiqueStyle::TEXT, 36, QString::fromLatin1(AppStyle::FONT));
        // Appended to the existing sheet, because setStyleSheet() replaces everything and would
        // drop the text style set just before.
        name->setStyleSheet(name->styleSheet() + QStringLiteral(" QPushButton { background: transparent; border: none; }"));
        name->setCursor(Qt::PointingHandCursor);
        connect(name, &QPushButton::clicked, this, &ProfileScreen::name_edit_requested);
        name->setObjectName(QStringLiteral("ProfileNickname"));
        column->addWidget(name, 0, Qt::AlignHCenter);
    } else {
        QLabel *name = plain(column, nickname, 36, BoutiqueStyle::TEXT);
        name->setObjectName(QStringLiteral("ProfileNickname"));
        name->setAlignment(Qt::AlignCenter);
    }
    auto *progress = new ProfileProgress;
    progress->setObjectName(QStringLiteral("ProfileExperience"));
    progress->show_experience(experience);
    auto *progress_row = new QHBoxLayout;
    progress_row->setContentsMargins(30, 0, 30, 0);
    progress_row->addWidget(progress);
    column->addLayout(progress_row);
    // A hidden widget takes no space in its layout, so a profile without experience data shows no
    // empty bar.
    if (experience.isEmpty()) progress->hide();

    QLabel *title = plain(column, model.value(QStringLiteral("title")).toString(), 20, BoutiqueStyle::GOLD);
    title->setObjectName(QStringLiteral("ProfileTitleDisplay"));
    title->setAlignment(Qt::AlignCenter);
    // Asks the portrait for the frame id instead of the model, so the starter fallback is named
    // here as well.
    QLabel *frame_label = plain(column, ProfilePortrait::frame_name(emblem->frame_id()) + QStringLiteral(" çerçeve"), 17,
                                BoutiqueStyle::MUTED);
    frame_label->setObjectName(QStringLiteral("ProfileFrameDisplay"));
    frame_label->setAlignment(Qt::AlignCenter);
    const QString bio = model.value(QStringLiteral("bio")).toString();
    QLabel *bio_label = plain(column, bio, 16, BoutiqueStyle::TEXT);
    bio_label->setObjectName(QStringLiteral("ProfileBioDisplay"));
    bio_label->setAlignment(Qt::AlignCenter);
    bio_label->setWordWrap(true);
    // Limits the bio to two lines plus 4 pixels: a line spacing of 20 gives 44. It is computed
    // after plain() has set the font, on which the spacing depends.
    bio_label->setMaximumHeight(bio_label->fontMetrics().lineSpacing() * 2 + 4);
    bio_label->setVisible(!bio.isEmpty());
    // Pushes the main button to the bottom of the card.
    column->addStretch(1);

    QPushButton *main = nullptr;
    if (registered) {
        main = action(QStringLiteral("PROFİLİ DÜZENLE"), [this] { emit edit_requested(); }, column);
        main->setObjectName(QStringLiteral("EditProfileCard"));
    } else {
        // "sync" isn't an id in the rail: whoever handles tab_requested has to know it besides the
        // listed tabs, as with "friends" and "collection" further down.
        main = action(QStringLiteral("PROFİLİMİ AÇ"), [this] { emit tab_requested(QStringLiteral("sync")); }, column);
        main->setObjectName(QStringLiteral("FetchProfile"));
    }
    main->setProperty("primary", true);
    // action() has already applied the normal look; this second call replaces it with the primary
    // one.
    BoutiqueStyle::apply(main, true);
    return hero;
}

// Builds the right half in its own scroll area, so long match lists scroll here while the hero
// card stays in place.
QWidget *ProfileScreen::_details(const QVariantMap &model) {
    auto *scroll = new TouchScroll;
    scroll->setObjectName(QStringLiteral("ProfileOverviewScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ProfileOverviewColumn"));
    content->setStyleSheet(WidgetLook::selector(content) + QStringLiteral(" { background: transparent; }"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Keeps the blocks together at the top when they are shorter than the scroll area.
    column->setAlignment(Qt::AlignTop);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);

    plain(column, QStringLiteral("İSTATİSTİKLER"), 18, BoutiqueStyle::GOLD);
    auto *stats_widget = new QWidget;
    stats_widget->setObjectName(QStringLiteral("ProfileStats"));
    auto *stats = new QHBoxLayout(stats_widget);
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setSpacing(10);
    const std::pair<const char *, const char *> figures[] = {{"MAÇ", "matches"}, {"GOL", "goals"}, {"ASİST", "assists"}};
    for (const auto &[caption, key] : figures) {
        QVBoxLayout *box = tile(stats);
        plain(box, QString::fromUtf8(caption), 15, BoutiqueStyle::MUTED);
        // A missing figure shows as 0, unlike the wins below. The key also ends the object name,
        // as in "ProfileStat_goals".
        QLabel *value = plain(box, QString::number(whole(model, key)), 30, BoutiqueStyle::TEXT);
        value->setObjectName(QStringLiteral("ProfileStat_") + QString::fromLatin1(key));
    }
    column->addWidget(stats_widget);

    // The fallback of -1 marks an unknown count: it is shown as a dash, while a real 0 is shown as
    // 0.
    const qint64 wins = whole(model, "wins", -1);
    QVBoxLayout *wins_tile = tile(column);
    auto *wins_row = new QHBoxLayout;
    wins_tile->addLayout(wins_row);
    QLabel *wins_value = plain(wins_row, wins < 0 ? QStringLiteral("—") : QString::number(wins), 40, BoutiqueStyle::GOLD);
    wins_value->setObjectName(QStringLiteral("ProfileVerifiedWins"));
    auto *wins_text = new QVBoxLayout;
    wins_row->addLayout(wins_text, 1);
    plain(wins_text, QStringLiteral("EŞLEŞME GALİBİYETİ"), 16, BoutiqueStyle::TEXT);
    QLabel *next = plain(wins_text, model.value(QStringLiteral("next_title")).toString(), 15, BoutiqueStyle::MUTED);
    next->setObjectName(QStringLiteral("ProfileNextTitle"));
    next->setWordWrap(true);
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("ProfileTitleProgress"));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    // The maximum is at least 1, because a QProgressBar with the range 0 to 0 turns into a busy
    // indicator.
    bar->setRange(0, int(std::max<qint64>(1, whole(model, "next_required"))));
    // QProgressBar ignores values outside its range, so the count is clamped: unknown wins (-1)
    // give an empty bar, and 12 wins with 10 required give a full one. The range has to be set
    // first, since its maximum is the upper limit here.
    bar->setValue(int(std::clamp<qint64>(wins, 0, bar->maximum())));
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #1a2a36; border: none; } "
                                      "QProgressBar::chunk { background: %1; }")
                           .arg(BoutiqueStyle::GOLD.name()));
    wins_tile->addWidget(bar);

    plain(column, QStringLiteral("SON MAÇLAR"), 18, BoutiqueStyle::GOLD);
    const QVariantList recent = model.value(QStringLiteral("recent")).toList();
    if (recent.isEmpty()) {
        plain(column, QStringLiteral("Henüz tamamlanan maç yok."), 16, BoutiqueStyle::MUTED)
            ->setObjectName(QStringLiteral("ProfileNoMatches"));
    }
    // Rows follow the order of the model's list, which is neither sorted nor shortened here.
    for (const QVariant &entry : recent) match_row(column, entry.toMap());

    auto *links = new QHBoxLayout;
    links->setSpacing(10);
    column->addLayout(links);
    QPushButton *friends = action(QStringLiteral("ARKADAŞLAR  ›"), [this] { emit tab_requested(QStringLiteral("friends")); }, links);
    friends->setObjectName(QStringLiteral("ProfileFriends"));
    QPushButton *collection =
        action(QStringLiteral("KOLEKSİYON  ›"), [this] { emit tab_requested(QStringLiteral("collection")); }, links);
    collection->setObjectName(QStringLiteral("ProfileCollection"));
    // Equal stretch gives both links half of the row, whatever the length of their captions.
    links->setStretchFactor(friends, 1);
    links->setStretchFactor(collection, 1);
    return scroll;
}

}  // namespace kovrat
