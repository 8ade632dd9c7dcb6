/*
 * Builds the settings page in code from a map of values and reports the user's choices through
 * signals. configure() repairs the map into `draft`, keeps a copy in `baseline`, then builds the
 * frame, one section per category and the rows inside them; it has to run before the other entry
 * points, which use those widgets. Controls write their changes straight into `draft`. The save
 * button emits a copy of it, and leaving compares it with `baseline` to decide whether to ask
 * first. The walkthrough reuses the same page: `walkthrough_step` at 0 or above turns the save
 * button into "next" and blocks leaving. Sizes and row directions are set in one layout pass,
 * rerun on each resize once the frame exists.
 */
#include "menu/settings_screen.h"

#include "core/base/strict.h"
#include "core/records/notification_preferences.h"
#include "core/sim/game_config.h"
#include "kit/ui/app_style.h"
#include "kit/ui/safe_margin.h"
#include "kit/ui/touch_scroll.h"
#include "menu/arena_backdrop.h"
#include "menu/legal_notice.h"
#include "menu/menu_style.h"
#include "menu/settings_values.h"
#include "core/base/build_identity.h"
#include "core/view/view_settings.h"
#include "core/records/match_labels.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

// Sections:
//   1. helpers: layouts, slider values and touch scrolling
//   2. configure and the shell: values, normalising and the page frame
//   3. the row builders: captions, actions and setting rows
//   4. the six categories: general, camera, sound, notifications, connection and training
//   5. navigation: choosing a category
//   6. the match mode, the walkthrough and leaving
//   7. the layout pass

namespace kovrat {

namespace {

// Object name that marks the unsaved-changes dialog as open. request_back() searches for it, and
// clearing the name is what makes a dialog stop counting.
const QString UNSAVED = QStringLiteral("UnsavedSettings");
const QString SAVE_HINT = QStringLiteral("Değişikliklerin Kaydet ile uygulanır.");
const QString MUSIC_HINT = QStringLiteral("Müziği anında dinleyebilirsin. Kaydet ile korunur.");

// A dark sheet, about 80% opaque (205 of 255), laid between the backdrop and the controls. It lets
// mouse events through.
class Dim : public QWidget {
public:
    explicit Dim(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(3, 8, 16, 205)); }
};

// The cast is unchecked, so the widget must already hold a QBoxLayout or one of its subclasses; a
// grid or form layout here would be undefined behaviour.
QBoxLayout *box(QWidget *widget) { return static_cast<QBoxLayout *>(widget->layout()); }

// Installs the layout on the widget, so the widget must not have one yet. Margins start at zero; a
// caller that wants padding sets it afterwards.
QVBoxLayout *column_of(QWidget *widget, int spacing) {
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A slider's steps are whole positions; its value is minimum + position × step.
double slider_value(const QSlider *slider) {
    // With a minimum of 35 and a step of 5, position 3 gives 35 + 3 × 5 = 50. Both properties are
    // attached in slider(); a bar without them would read as 0.
    return slider->property("minimum_value").toDouble() + slider->value() * slider->property("step_value").toDouble();
}

// Inverse of slider_value(), snapping to the nearest step. Rounding matters: 0.3 / 0.1 comes out
// just below 3 in binary, and plain truncation would land on position 2. The step must not be
// zero. A changed position emits valueChanged, so once slider() has connected the bar this also
// writes the draft.
void set_slider_value(QSlider *slider, double value) {
    const double minimum = slider->property("minimum_value").toDouble();
    const double step = slider->property("step_value").toDouble();
    slider->setValue(int(std::lround((value - minimum) / step)));
}

// One decimal is always shown, so 85 reads "85.0"; a step finer than 0.1 would move the slider
// without a visible change in the text.
QString shown(double value, const QString &suffix) { return QString::number(value, 'f', 1) + suffix; }

// The page is resized with the viewport and there is no horizontal bar, so content has to fit the
// width; what is too tall scrolls vertically.
QScrollArea *touch_scroll(const char *name, QWidget *parent) {
    auto *scroll = new TouchScroll(parent);
    scroll->setObjectName(QString::fromUtf8(name));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    return scroll;
}

// The page inside a scroll area lets the panel behind it show through.
void see_through(QWidget *page) {
    // Set the object name before calling this: the style rule is built from it. Selecting by name
    // keeps the transparent background on the page itself instead of passing it to the widgets
    // inside.
    page->setAutoFillBackground(false);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("#%1 { background: transparent; }").arg(page->objectName()));
}

}  // namespace

// Each entry must equal a category title, since select_category() ignores unknown ones, and each
// shares its index with a hint in the list below. The connection category has no step.
const QStringList SettingsScreen::WALKTHROUGH{"GENEL", "KAMERA", "SES", "BİLDİRİMLER", "ANTRENMAN"};
const QStringList SettingsScreen::WALKTHROUGH_HINTS{
    "Ekran, performans ve dokunmatik kontroller burada ayarlanır.",
    "Hassasiyet, saha açısı, top oku ve arka görüşü buradan yönet.",
    "Müzik ve ses tercihlerini burada ayarla. Maç ekranındaki simgeler mikrofonu ve dinlemeyi yönetir.",
    "Arkadaşlık, oda, grup ve maç sırasındaki bildirimleri buradan seç.",
    "Serbest antrenmanda hareket, manevra, kayma ve disk hızını deneyebilirsin.",
};

// Creates no controls. Those come from configure(), and in_match() and begin_walkthrough() use
// them without null checks.
SettingsScreen::SettingsScreen(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("SettingsScreen")); }

// ---- Configure and the shell ----

void SettingsScreen::configure(const QVariantMap &values) {
    // Runs first because the row builders read their starting values from `draft`. The baseline is
    // copied after it, so a value repaired here does not count as a change the user made.
    _normalise(values);
    baseline = draft;
    if (parentWidget()) setGeometry(parentWidget()->rect());
    _build_shell();
    // Makes a button and an empty section under the same title. The lookups below and in the
    // walkthrough use these titles as keys, so renaming a category means changing each of those
    // places too.
    for (const QString &title : SettingsValues::CATEGORIES) {
        QPushButton *button = action(title, navigation_column);
        button->setObjectName(QStringLiteral("Category") + title);
        connect(button, &QPushButton::clicked, this, [this, title] { select_category(title); });
        navigation.insert(title, button);
        categories.insert(title, _section(title));
    }
    _build_general(categories.value(QStringLiteral("GENEL")));
    _build_camera(categories.value(QStringLiteral("KAMERA")));
    _build_sound(categories.value(QStringLiteral("SES")));
    _build_notifications(categories.value(QStringLiteral("BİLDİRİMLER")));
    _build_connection(categories.value(QStringLiteral("BAĞLANTI")));
    _build_training(categories.value(QStringLiteral("ANTRENMAN")));
    // Training stays out of the navigation until in_match() reports free practice. Its section
    // still exists, and the walkthrough can open it without the button.
    navigation.value(QStringLiteral("ANTRENMAN"))->hide();
    // The stretch comes after the buttons and before the caption, which keeps the buttons at the
    // top and pushes the caption to the bottom.
    box(navigation_column)->addStretch(1);
    caption(QStringLiteral("Skinler için\nana menü → Market"), navigation_column, 16, MenuStyle::MUTED);
    note->setText(SAVE_HINT);
    select_category(QStringLiteral("GENEL"));
    // Run by hand because a resize that arrives before the frame is built is skipped by the guard
    // in resizeEvent().
    _layout_pass();
}

// Fills `draft` from the handed-in values: every key the screen needs, made showable.
void SettingsScreen::_normalise(const QVariantMap &values) {
    // Starts from the whole map, so keys this screen does not know survive and go back out with
    // the save.
    draft = values;
    // Stores a clamped number, or the fallback when Strict::finite yields none. For "music", 140
    // becomes 100, -5 becomes 0 and a missing value becomes 60.
    const auto number = [this](const char *key, double low, double high, double fallback) {
        const std::optional<double> value = Strict::finite(draft.value(QString::fromUtf8(key)));
        draft.insert(QString::fromUtf8(key), value ? std::clamp(*value, low, high) : fallback);
    };
    // Missing means on, but a value that is present must be a real boolean true: an integer 1
    // turns it off.
    const QVariant automatic = draft.value(QStringLiteral("auto_render"));
    draft.insert(QStringLiteral("auto_render"),
                 !automatic.isValid() || (automatic.typeId() == QMetaType::Bool && automatic.toBool()));
    // A stored value of another type is replaced by the default rather than converted.
    for (const QString &key : NotificationPreferences::KEYS) {
        if (draft.value(key).typeId() != QMetaType::Bool)
            draft.insert(key, NotificationPreferences::DEFAULTS.value(key));
    }
    // These two are filled in only when absent. An opacity outside the slider's range stays in the
    // draft, and slider() deals with it when showing it.
    if (!draft.contains(QStringLiteral("rear_enabled"))) draft.insert(QStringLiteral("rear_enabled"), true);
    if (!draft.contains(QStringLiteral("rear_opacity"))) draft.insert(QStringLiteral("rear_opacity"), 100.0);
    if (draft.value(QStringLiteral("reduce_motion")).typeId() != QMetaType::Bool) {
        draft.insert(QStringLiteral("reduce_motion"), false);
    }
    number("music", 0.0, 100.0, 60.0);
    number("crowd", 0.0, 100.0, 55.0);
    draft.insert(QStringLiteral("camera_view"),
                 ViewSettings::valid_camera_view(draft.value(QStringLiteral("camera_view"))));
    draft.insert(QStringLiteral("overview_angle"),
                 ViewSettings::valid_overview_angle(draft.value(QStringLiteral("overview_angle"))));
    // The shell always hands in every key; a missing one takes its default rather than leaving a control blank.
    const QVariantMap defaults = SettingsValues::defaults();
    // Runs last and touches only absent keys, so the fallbacks chosen above win over the table's
    // defaults. A missing "music", for instance, is already 60 by now.
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        if (!draft.contains(it.key())) draft.insert(it.key(), it.value());
    }
}

// Creation order is stacking order: the backdrop lies at the bottom, the dim sheet over it and the
// margin with the controls on top. All three are owned by this widget and get their full size in
// _layout_pass().
void SettingsScreen::_build_shell() {
    new ArenaBackdrop(this);
    new Dim(this);
    auto *safe = new SafeMargin(this);
    margin = safe;
    margin->setObjectName(QStringLiteral("SettingsMargin"));
    QVBoxLayout *outer = safe->content_layout();
    shell = new QWidget(margin);
    shell->setObjectName(QStringLiteral("SettingsShell"));
    outer->addWidget(shell);
    auto *column = column_of(shell, 18);
    MenuStyle::label(QStringLiteral("KOVRAT  /  AYARLAR"), shell, 34, MenuStyle::TEXT, true);

    auto *body = new QWidget(shell);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    QScrollArea *navigation_scroll = touch_scroll("SettingsNavigationScroll", body);
    // Created without a parent because setWidget() below takes ownership and moves it under the
    // scroll area's viewport. _layout_pass() relies on that nesting to reach the scroll area
    // again.
    navigation_column = new QWidget();
    navigation_column->setObjectName(QStringLiteral("SettingsNavigation"));
    see_through(navigation_column);
    column_of(navigation_column, 10);
    navigation_scroll->setWidget(navigation_column);
    row->addWidget(navigation_scroll);
    auto *panel = new QWidget(body);
    panel->setObjectName(QStringLiteral("SettingsPanel"));
    MenuStyle::plate(panel);
    auto *panel_column = column_of(panel, 0);
    // Replaces the zero margins column_of() has just set, so the scrolling content keeps clear of
    // the plate's edge.
    panel_column->setContentsMargins(18, 18, 18, 18);
    body_scroll = touch_scroll("SettingsBodyScroll", panel);
    content = new QWidget();
    content->setObjectName(QStringLiteral("SettingsContent"));
    see_through(content);
    column_of(content, 14);
    body_scroll->setWidget(content);
    panel_column->addWidget(body_scroll);
    // The stretch of 1 hands the panel the width left over by the navigation, whose own width is
    // fixed in _layout_pass().
    row->addWidget(panel, 1);
    column->addWidget(body, 1);

    note = MenuStyle::wrapped(QString(), shell, 17, MenuStyle::MUTED);
    note->setObjectName(QStringLiteral("SettingsNote"));
    auto *footer = new QWidget(shell);
    footer->setObjectName(QStringLiteral("SettingsFooter"));
    // The footer needs its layout before action() is called, since action() adds a button only to
    // a parent that has one. The stretch between the two calls keeps cancel at the left and save
    // at the right.
    auto *line = new QHBoxLayout(footer);
    line->setContentsMargins(0, 0, 0, 0);
    cancel_button = action(QStringLiteral("‹ Vazgeç ve dön"), footer);
    cancel_button->setObjectName(QStringLiteral("CancelSettings"));
    connect(cancel_button, &QPushButton::clicked, this, &SettingsScreen::request_back);
    line->addStretch(1);
    save_button = action(QStringLiteral("Kaydet ve dön"), footer);
    save_button->setObjectName(QStringLiteral("SaveSettings"));
    // Restyles the button after action() gave it the plain look; the width below likewise replaces
    // action()'s minimum of 170.
    MenuStyle::button(save_button, true, false, 20);
    save_button->setMinimumWidth(260);
    connect(save_button, &QPushButton::clicked, this, &SettingsScreen::_save_pressed);
    column->addWidget(footer);
}

// Sections share one column inside the scrolling page, and select_category() leaves just one of
// them visible. The title serves as both the object name and the heading.
QWidget *SettingsScreen::_section(const QString &title) {
    auto *section = new QWidget(content);
    section->setObjectName(title);
    column_of(section, 12);
    caption(title, section, 28, MenuStyle::GOLD);
    box(content)->addWidget(section);
    return section;
}

// ---- The row builders ----

QLabel *SettingsScreen::caption(const QString &value, QWidget *parent, int font_size, const QColor &color) {
    QLabel *label = MenuStyle::wrapped(value, parent, font_size, color);
    // From 26 up the text counts as a heading and gets the display font: a 28 heading does, a 22
    // line keeps the body font.
    label->setFont(font_size >= 26 ? MenuStyle::display_font(font_size) : MenuStyle::body_font(font_size));
    return label;
}

// Adds itself to the parent's layout when there is one, so callers must not add the button again.
// That layout has to be a box layout. The size and look are starting values which several callers
// override.
QPushButton *SettingsScreen::action(const QString &value, QWidget *parent) {
    auto *button = new QPushButton(value, parent);
    MenuStyle::button(button, false, false, 20);
    button->setMinimumSize(170, 60);
    // Keeps keyboard focus from landing on the button by tabbing or clicking.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    if (parent && parent->layout()) box(parent)->addWidget(button);
    return button;
}

// Returns the container for the controls, not the row, so callers put their widgets straight into
// the result. The container's line layout is installed before returning, which is what lets
// action() add buttons to it.
QWidget *SettingsScreen::setting_row(const QString &title, const QString &detail, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("SettingRow"));
    MenuStyle::plate(row, QColor(0x14, 0x22, 0x33, 0xd0), MenuStyle::EDGE, 8);
    row->setMinimumHeight(60);
    // Text and controls start side by side; _layout_pass() turns this direction when the page is
    // narrow.
    auto *layout = new QBoxLayout(QBoxLayout::LeftToRight, row);
    layout->setContentsMargins(14, 10, 14, 10);
    auto *texts = new QWidget(row);
    column_of(texts, 2);
    MenuStyle::label(title, texts, 20);
    if (!detail.isEmpty()) MenuStyle::wrapped(detail, texts, 16, MenuStyle::MUTED);
    layout->addWidget(texts, 1);
    auto *controls = new QWidget(row);
    controls->setObjectName(QStringLiteral("SettingControls"));
    auto *line = new QHBoxLayout(controls);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(controls, 0, Qt::AlignRight);
    box(parent)->addWidget(row);
    // Registers the row for _layout_pass(); a row left out would never stack on a narrow page.
    setting_rows.append(row);
    return controls;
}

// Builds an off and an on button of which exactly one is pressed. Their names come from the id:
// "RearCamera" gives "RearCameraOff" and "RearCameraOn", and _build_camera() finds its follow
// buttons by such names.
void SettingsScreen::toggle(const QString &title, const QString &detail, const QString &key, QWidget *parent,
                            const QString &id) {
    QWidget *controls = setting_row(title, detail, parent);
    auto *group = new QButtonGroup(controls);
    group->setExclusive(true);
    const bool on = draft.value(key).toBool();
    for (const bool value : {false, true}) {
        QPushButton *button = action(value ? QStringLiteral("Açık") : QStringLiteral("Kapalı"), controls);
        button->setObjectName(id + (value ? QStringLiteral("On") : QStringLiteral("Off")));
        button->setMinimumWidth(96);
        button->setCheckable(true);
        button->setChecked(value == on);
        group->addButton(button);
        // Uses clicked rather than toggled, so setting the starting state in code does not write
        // the draft. Pressing the button that is already on writes the same value again.
        connect(button, &QPushButton::clicked, this, [this, key, value] { draft.insert(key, value); });
    }
    // The pressed one wears the selected look.
    const auto mark = [group] {
        for (QAbstractButton *button : group->buttons()) MenuStyle::navigation(button, button->isChecked(), 20);
    };
    connect(group, &QButtonGroup::buttonToggled, this, mark);
    // The starting state was set before the connection above existed, so the look has to be
    // applied once by hand.
    mark();
}

// Maps the range onto whole positions: 35 to 80 in steps of 5 becomes 0 to 9. A held value between
// steps shows at the nearest one, so 52 gives (52 - 35) / 5 = 3.4, position 3, and reads 50.0.
QSlider *SettingsScreen::slider(const QString &title, const QString &detail, const QString &key, double minimum,
                                double maximum, double step, QWidget *parent, const QString &id,
                                const QString &suffix) {
    QWidget *controls = setting_row(title, detail, parent);
    auto *bar = new QSlider(Qt::Horizontal, controls);
    bar->setObjectName(id);
    bar->setMinimumSize(240, 60);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setProperty("minimum_value", minimum);
    bar->setProperty("step_value", step);
    bar->setRange(0, int(std::lround((maximum - minimum) / step)));
    auto *value = MenuStyle::label(QString(), controls, 18);
    value->setObjectName(id + QStringLiteral("Value"));
    value->setMinimumWidth(78);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Position 0 puts the bar in front of the value text, and the stretch gives it the spare
    // width.
    box(controls)->insertWidget(0, bar, 1);
    // A value outside the range shows at the nearest end; the draft keeps it until the slider moves.
    const double start = std::clamp(Strict::finite(draft.value(key)).value_or(minimum), minimum, maximum);
    // Must come before the connection below. Otherwise opening the page could overwrite the draft
    // with the snapped value and start a sound preview.
    set_slider_value(bar, start);
    value->setText(shown(slider_value(bar), suffix));
    connect(bar, &QSlider::valueChanged, this, [this, bar, value, key, suffix] {
        // Drops binary noise: 3 × 0.1 gives 0.30000000000000004, which is stored as 0.3. Without
        // this, moving a slider away and back could leave the draft different from the baseline
        // and raise the unsaved-changes question.
        const double current = std::round(slider_value(bar) * 1e6) / 1e6;
        draft.insert(key, current);
        value->setText(shown(current, suffix));
        // Music and crowd are announced on every change so they can be heard before saving; the
        // other sliders change only the draft and the text.
        if (key == QLatin1String("music")) emit music_preview_requested(current);
        if (key == QLatin1String("crowd")) emit crowd_preview_requested(current);
    });
    // Lets the follow-speed rule and the practice reset find the bar by its key.
    sliders.insert(key, bar);
    return bar;
}

QSlider *SettingsScreen::table_slider(const QString &title, const QString &detail, const QString &key,
                                      QWidget *parent) {
    // The key must have a row in the settings table, because the result is used directly. Range,
    // step, object name and suffix come from that row.
    const SettingsValues::Key *row = SettingsValues::find(key);
    return slider(title, detail, key, row->minimum, row->maximum, row->step, parent, row->node, row->suffix);
}

void SettingsScreen::_choice(const QString &title, const QString &detail, const QString &key, QWidget *parent,
                             const QString &id, const QList<std::pair<QString, QVariant>> &items) {
    QWidget *controls = setting_row(title, detail, parent);
    auto *list = new QComboBox(controls);
    list->setObjectName(id);
    list->setMinimumSize(240, 60);
    MenuStyle::choice(list);
    // Stays -1 when nothing matches, which QComboBox takes as no selection.
    int current = -1;
    for (int i = 0; i < items.size(); ++i) {
        list->addItem(items[i].first, items[i].second);
        const QVariant held = draft.value(key);
        const bool numeric = Strict::is_number(held) && Strict::is_number(items[i].second);
        // Numbers compare by value with a small tolerance, so a held 60.0 matches an item storing
        // the integer 60; anything else needs plain equality. The loop runs to the end, so with
        // duplicates the last match wins.
        if (numeric ? std::abs(held.toDouble() - items[i].second.toDouble()) < 1e-9 : held == items[i].second)
            current = i;
    }
    // A value that matches no item leaves the list unselected and the draft unchanged until a pick.
    list->setCurrentIndex(current);
    // The activated signal comes from a user's pick and not from setCurrentIndex(), so filling the
    // list leaves the draft alone.
    connect(list, &QComboBox::activated, this,
            [this, list, key](int index) { draft.insert(key, list->itemData(index)); });
    box(controls)->addWidget(list);
}

// ---- The six categories ----

void SettingsScreen::_build_general(QWidget *section) {
    toggle(QStringLiteral("Otomatik performans"),
           QStringLiteral("Maçta 3B çözünürlüğünü dengeler; menüler ve kontroller net kalır"),
           QStringLiteral("auto_render"), section, QStringLiteral("AutoRender"));
    toggle(QStringLiteral("Azaltılmış animasyon"), QStringLiteral("Menü geçişleri ve otomatik önizlemeler"),
           QStringLiteral("reduce_motion"), section, QStringLiteral("ReduceMotion"));
    _choice(QStringLiteral("3B görüntü üst sınırı"), QStringLiteral("Otomatik performans kapalıysa sabit kalite"),
            QStringLiteral("render_scale"), section, QStringLiteral("RenderQuality"),
            {{QStringLiteral("Net · %100"), 1.0},
             {QStringLiteral("Dengeli · %85"), 0.85},
             {QStringLiteral("Performans · %70"), 0.7}});
    QList<std::pair<QString, QVariant>> rates;
    for (qint64 rate : SettingsValues::FRAME_RATES) rates.append({QStringLiteral("%1 FPS").arg(rate), rate});
    _choice(QStringLiteral("Kare hızı"), QStringLiteral("Oyun fiziği her seçenekte 60 Hz"), QStringLiteral("fps"),
            section, QStringLiteral("FrameRate"), rates);
    QList<std::pair<QString, QVariant>> levels;
    // The stored level is the label's position in the list, so reordering the labels would change
    // what an already saved level means.
    for (int i = 0; i < MatchLabels::BOT_LABELS.size(); ++i) levels.append({MatchLabels::BOT_LABELS[i], qint64(i)});
    _choice(QStringLiteral("Bot zorluğu"), QStringLiteral("Çevrimdışı antrenman"), QStringLiteral("bot_level"), section,
            QStringLiteral("BotDifficulty"), levels);

    QWidget *touch = setting_row(QStringLiteral("Dokunmatik düzen"),
                                 QStringLiteral("Joystick konumu, boyutu ve canlı önizleme"), section);
    QPushButton *layout = action(QStringLiteral("Düzeni aç  ›"), touch);
    layout->setObjectName(QStringLiteral("TouchSettingsButton"));
    layout->setMinimumWidth(240);
    // Sends the draft as edited so far, so unsaved changes travel with the request; the updates
    // button below does the same.
    connect(layout, &QPushButton::clicked, this, [this] { emit controls_requested(QVariantMap(draft)); });

    QWidget *legal = setting_row(QStringLiteral("Hukuki metinler"), QStringLiteral("Kovrat test sürümü"), section);
    QPushButton *terms = action(QStringLiteral("Kullanıcı Sözleşmesi"), legal);
    terms->setObjectName(QStringLiteral("SettingsTerms"));
    // The flag selects the text: false for the terms here, true for the privacy notice below.
    connect(terms, &QPushButton::clicked, this, [this] { LegalNotice::show_on(this, false); });
    QPushButton *privacy = action(QStringLiteral("KVKK Aydınlatma Metni"), legal);
    privacy->setObjectName(QStringLiteral("SettingsPrivacy"));
    connect(privacy, &QPushButton::clicked, this, [this] { LegalNotice::show_on(this, true); });

    QWidget *version =
        setting_row(QStringLiteral("Uygulama sürümü"), QString::fromUtf8(BuildIdentity::BUILD_VERSION), section);
    QPushButton *updates = action(QStringLiteral("Güncellemeler  ›"), version);
    // in_match() looks the button up by this name and uses the result unchecked, so the two must
    // stay the same.
    updates->setObjectName(QStringLiteral("CheckUpdates"));
    updates->setMinimumWidth(240);
    connect(updates, &QPushButton::clicked, this, [this] { emit updates_requested(QVariantMap(draft)); });
}

void SettingsScreen::_build_camera(QWidget *section) {
    _choice(QStringLiteral("Başlangıç görünümü"), QStringLiteral("Yeni maçlarda kullanılacak kamera"),
            QStringLiteral("camera_view"), section, QStringLiteral("CameraView"),
            {{QStringLiteral("FPS görünümü"), QStringLiteral("fps")},
             {QStringLiteral("Saha görünümü"), QStringLiteral("field")}});
    const auto row = [this, section](const char *title, const char *detail, const char *key) {
        table_slider(QString::fromUtf8(title), QString::fromUtf8(detail), QString::fromUtf8(key), section);
    };
    row("Saha görünümü açısı", "35° yatık · 80° daha dik bakış · Tüm maçlarda", "overview_angle");
    toggle(QStringLiteral("Arka görüş kamerası"),
           QStringLiteral("Top arkandayken kısa gösterim · otomatik takipten bağımsız"), QStringLiteral("rear_enabled"),
           section, QStringLiteral("RearCamera"));
    row("Arka görüş görünürlüğü", "Ekranın saydamlığını ayarla", "rear_opacity");
    row("Kamera hassasiyeti", "Parmağınla çevirdiğin kameranın hızı", "sensitivity");
    toggle(QStringLiteral("Topu takip et"), QStringLiteral("Yakında kamera serbest · uzakta yumuşak takip"),
           QStringLiteral("follow_ball"), section, QStringLiteral("FollowBall"));
    row("Takip hassasiyeti", "Düşük: ağır / yüksek: daha hızlı dönüş", "follow_speed");
    // Needs the toggle above to exist already. toggle() connected its own handler first, and Qt
    // calls slots in connection order, so the draft holds the new choice by the time the slider
    // state is refreshed.
    for (const char *button : {"FollowBallOff", "FollowBallOn"}) {
        connect(section->findChild<QPushButton *>(QString::fromUtf8(button)), &QPushButton::clicked, this,
                &SettingsScreen::_update_follow_speed);
    }
    _update_follow_speed();
    toggle(QStringLiteral("Top yön oku"), QStringLiteral("Topun yönünü ekranın ortasında göster"),
           QStringLiteral("ball_arrow"), section, QStringLiteral("BallArrow"));
}

// The speed slider is usable only while ball following is on and no walkthrough is running. It
// tolerates a slider that has not been built yet.
void SettingsScreen::_update_follow_speed() {
    if (QSlider *speed = sliders.value(QStringLiteral("follow_speed"))) {
        speed->setEnabled(walkthrough_step < 0 && draft.value(QStringLiteral("follow_ball")).toBool());
    }
}

void SettingsScreen::_build_sound(QWidget *section) {
    const QList<std::array<const char *, 3>> rows{
        {"Müzik", "Açılış ve menü müziği · Maçta çalmaz", "music"},
        {"Oyun sesleri", "Menü, top, disk ve hakem sesleri", "sfx"},
        {"Taraftar sesi", "Tribün uğultusu, davul ve gol tezahüratı", "crowd"}};
    for (const auto &[title, detail, key] : rows) {
        table_slider(QString::fromUtf8(title), QString::fromUtf8(detail), QString::fromUtf8(key), section);
    }
    caption(QStringLiteral("Sesli sohbet açık olan maçlarda mikrofon ve hoparlör simgelerini kullan."), section);
}

void SettingsScreen::_build_notifications(QWidget *section) {
    caption(QStringLiteral("İstek ve davetlerin bildirim merkezinde saklanır."), section);
    // Tested while building, so the callback must be set before configure() for the button to
    // appear. It is tested again on the click in case it has been cleared since.
    if (offer_notification_permission) {
        QPushButton *phone = action(QStringLiteral("Telefon bildirimleri"), section);
        phone->setObjectName(QStringLiteral("AndroidNotificationSettings"));
        connect(phone, &QPushButton::clicked, this, [this] {
            if (offer_notification_permission) offer_notification_permission(true);
        });
    }
    const QList<std::array<const char *, 4>> rows{
        {"Açılır bildirimler", "Ekranın üstündeki sosyal bildirim kartları", "notify_popups", "NotifyPopups"},
        {"Arkadaşlık", "Yeni istekler ve kabul bildirimleri", "notify_friends", "NotifyFriends"},
        {"Oda davetleri", "Arkadaşlarından gelen özel oda davetleri", "notify_rooms", "NotifyRooms"},
        {"Grup davetleri", "Birlikte eşleşme grubu davetleri", "notify_parties", "NotifyParties"},
        {"Maç sırasında göster", "Maç bulundu ekranı bu tercihten etkilenmez", "notify_in_match", "NotifyInMatch"}};
    for (const auto &[title, detail, key, id] : rows) {
        toggle(QString::fromUtf8(title), QString::fromUtf8(detail), QString::fromUtf8(key), section,
               QString::fromUtf8(id));
    }
}

void SettingsScreen::_build_connection(QWidget *section) {
    // Only the built-in game server is ever in effect; the draft says so whatever it was handed.
    draft.insert(QStringLiteral("connection_mode"), QStringLiteral("server"));
    draft.insert(QStringLiteral("server_url"), BuildIdentity::DEFAULT_SERVER_URL);
    const QVariant share = draft.value(QStringLiteral("share_match_diagnostics"));
    // Sharing is on only for a real boolean true; a number or text counts as off. This must
    // precede the toggle below, which reads its starting state from the draft.
    draft.insert(QStringLiteral("share_match_diagnostics"), share.typeId() == QMetaType::Bool && share.toBool());
    caption(QStringLiteral("ÇEVRİMİÇİ OYUN"), section, 28, MenuStyle::GOLD);
    caption(QStringLiteral("Türkiye"), section, 22);
    caption(QStringLiteral("Oyun bağlantısı otomatik yönetilir."), section, 18);
    toggle(QStringLiteral("Tanı verilerini paylaş"),
           QStringLiteral("Maçtaki bağlantı ve görüntü ölçümleri. Sohbet, ses ve hesap bilgisi gönderilmez."),
           QStringLiteral("share_match_diagnostics"), section, QStringLiteral("ShareMatchDiagnostics"));
}

void SettingsScreen::_build_training(QWidget *section) {
    caption(QStringLiteral("Bu ayarlar serbest antrenmanda geçerlidir."), section);
    const QList<std::array<const char *, 3>> rows{
        {"Hareket kabiliyeti", "Hızlanma tepkisi", "practice_acceleration"},
        {"Manevra", "Yön değiştirirken tepki", "practice_turn"},
        {"Bırakınca kayma", "Kontrolü bırakınca durma mesafesi", "practice_glide"},
        {"Disk hızı", "En yüksek hareket temposu", "practice_speed"}};
    for (const auto &[title, detail, key] : rows) {
        table_slider(QString::fromUtf8(title), QString::fromUtf8(detail), QString::fromUtf8(key), section);
    }
    QPushButton *reset = action(QStringLiteral("Varsayılana dön"), section);
    reset->setObjectName(QStringLiteral("ResetPracticeTuning"));
    // Writes the draft itself as well as moving the bar, because setValue() emits nothing when the
    // position stays the same, as when an out-of-range value was already showing at that end. When
    // the bar does move, its handler refreshes the text.
    connect(reset, &QPushButton::clicked, this, [this] {
        for (const char *key : {"practice_acceleration", "practice_turn", "practice_glide", "practice_speed"}) {
            const QString name = QString::fromUtf8(key);
            const double fallback = SettingsValues::default_value(name).toDouble();
            draft.insert(name, fallback);
            set_slider_value(sliders.value(name), fallback);
        }
    });
}

// ---- Navigation ----

void SettingsScreen::select_category(const QString &title) {
    // An unknown title leaves the current category and note as they are.
    if (!categories.contains(title)) return;
    active_category = title;
    // Replaces whatever note was showing, so in_match() and _show_step() set their own text after
    // calling this.
    note->setText(title == QLatin1String("SES") ? MUSIC_HINT : SAVE_HINT);
    // Deferred to the next turn of the event loop, after the sections below have been swapped.
    // Passing the scroll area as context drops the call if it is destroyed first.
    QTimer::singleShot(0, body_scroll, [scroll = body_scroll] { scroll->verticalScrollBar()->setValue(0); });
    for (auto it = categories.constBegin(); it != categories.constEnd(); ++it)
        it.value()->setVisible(it.key() == title);
    for (auto it = navigation.constBegin(); it != navigation.constEnd(); ++it) {
        MenuStyle::navigation(it.value(), it.key() == title, 20);
    }
}

// ---- The match mode, the walkthrough and leaving ----

void SettingsScreen::in_match(bool online, bool free_practice) {
    // Call after configure(): the lookups here are used without null checks. Connection and
    // updates go away in any match, the bot level is locked only online, and training appears only
    // in free practice.
    navigation.value(QStringLiteral("BAĞLANTI"))->hide();
    categories.value(QStringLiteral("BAĞLANTI"))->hide();
    findChild<QPushButton *>(QStringLiteral("CheckUpdates"))->hide();
    if (online) findChild<QComboBox *>(QStringLiteral("BotDifficulty"))->setEnabled(false);
    navigation.value(QStringLiteral("ANTRENMAN"))->setVisible(free_practice);
    if (free_practice) select_category(QStringLiteral("ANTRENMAN"));
    // Set last, because selecting the training category above overwrites the note.
    note->setText(online ? QStringLiteral("Online maç devam ediyor; kontrollerin ayarlardan çıkana kadar bekler.")
                         : QStringLiteral("Antrenman duraklatıldı; aynı sahaya geri döneceksin."));
}

void SettingsScreen::begin_walkthrough() {
    cancel_button->hide();
    // Covers the controls inside the scrolling content. The save button sits in the footer and
    // stays enabled, since it moves the walkthrough on.
    for (QAbstractButton *button : content->findChildren<QAbstractButton *>()) button->setEnabled(false);
    for (QComboBox *list : content->findChildren<QComboBox *>()) list->setEnabled(false);
    for (QSlider *bar : content->findChildren<QSlider *>()) bar->setEnabled(false);
    for (QPushButton *button : navigation) {
        // The navigation buttons ignore the mouse instead of being disabled, so select_category()
        // can still highlight the current step on them.
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setFocusPolicy(Qt::NoFocus);
    }
    // From here on the save button steps forward and request_back() does nothing.
    walkthrough_step = 0;
    _show_step();
}

void SettingsScreen::_show_step() {
    // Keeps the index inside both lists. Steps count from 0 but are shown from 1, so step 0 of the
    // five reads "1/5". The hint is inserted last, so no later arg() call searches it for place
    // markers.
    const int n = std::clamp(walkthrough_step, 0, int(WALKTHROUGH.size()) - 1);
    select_category(WALKTHROUGH[n]);
    note->setText(QStringLiteral("REHBER %1/%2  ·  %3").arg(n + 1).arg(WALKTHROUGH.size()).arg(WALKTHROUGH_HINTS[n]));
    save_button->setText(n == WALKTHROUGH.size() - 1 ? QStringLiteral("SAHAYA DÖN")
                                                     : QStringLiteral("SONRAKİ AYAR  ›"));
}

// Outside the walkthrough it emits a copy of the draft and leaves the page and baseline as they
// are. Inside, it saves nothing: with five steps the first four presses show the next one, and the
// fifth takes the step from 4 to 5 and ends the walkthrough.
void SettingsScreen::_save_pressed() {
    if (walkthrough_step < 0) {
        emit save_requested(QVariantMap(draft));
        return;
    }
    ++walkthrough_step;
    if (walkthrough_step >= WALKTHROUGH.size()) {
        emit walkthrough_finished();
        return;
    }
    _show_step();
}

void SettingsScreen::request_back() {
    if (walkthrough_step >= 0) return;
    // With nothing changed there is nothing to lose, so it leaves without asking. Undoing an edit
    // by hand counts as unchanged too, since the values are compared.
    if (draft == baseline) {
        emit back_requested();
        return;
    }
    // Repeated back requests must not stack dialogs, so a visible one that still carries the name
    // ends the call here.
    for (QDialog *open : findChildren<QDialog *>(UNSAVED, Qt::FindDirectChildrenOnly)) {
        if (open->isVisible()) return;
    }
    auto *dialog =
        new QMessageBox(QMessageBox::NoIcon, QStringLiteral("DEĞİŞİKLİKLER KAYDEDİLMEDİ"),
                        QStringLiteral("Ayarlarını kaydetmeden çıkmak istiyor musun?"), QMessageBox::NoButton, this);
    dialog->setObjectName(UNSAVED);
    dialog->setTextFormat(Qt::PlainText);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *leave = dialog->addButton(QStringLiteral("KAYDETMEDEN ÇIK"), QMessageBox::AcceptRole);
    leave->setObjectName(QStringLiteral("UnsavedLeave"));
    // As the one button with the reject role it also becomes the dialog's Escape button, so Escape
    // means staying.
    QPushButton *stay = dialog->addButton(QStringLiteral("DÜZENLEMEYE DEVAM ET"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("UnsavedStay"));
    AppStyle::dialog(dialog, leave->text(), stay->text());
    // Leaving emits back_requested; either way the dialog is removed and stops counting as open at once.
    connect(dialog, &QMessageBox::buttonClicked, this, [this, dialog, leave](QAbstractButton *pressed) {
        dialog->setObjectName(QString());
        if (pressed == leave) emit back_requested();
    });
    // Also covers closing without a button click. The dialog is its own context here, so the
    // connection ends with it.
    connect(dialog, &QDialog::finished, dialog, [dialog] { dialog->setObjectName(QString()); });
    dialog->resize(650, 220);
    // Centres the dialog on the window: the offset is half of the 650 × 220 size set above, so the
    // two must change together.
    dialog->move(window()->mapToGlobal(window()->rect().center()) - QPoint(325, 110));
    // Shown without blocking, so this method returns at once and the answer arrives through the
    // connections above.
    dialog->show();
}

// ---- The layout pass ----

void SettingsScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Resizes can arrive before configure() has built the frame, and the pass uses its widgets
    // directly.
    if (margin) _layout_pass();
}

void SettingsScreen::_layout_pass() {
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Stretches the backdrop, dim sheet and margin over the page. The unsaved-changes dialog
        // is a direct child as well, but being a window it keeps its own size.
        if (!child->isWindow()) child->setGeometry(rect());
    }
    // Height decides how tight the spacing and buttons are, while width further down decides
    // whether rows stack; either can apply without the other.
    const bool compact = height() < COMPACT_BELOW_HEIGHT;
    static_cast<SafeMargin *>(margin)->set_base(compact ? 20 : 28);
    shell->layout()->setSpacing(compact ? 10 : 18);
    navigation_column->layout()->setSpacing(compact ? 8 : 10);
    // Two parents up from the column: first the viewport, then the scroll area, whose width is the
    // one to fix.
    navigation_column->parentWidget()->parentWidget()->setFixedWidth(compact ? 148 : 200);
    for (QPushButton *button : navigation) {
        // Clears the minimum width of 170 from action(), which would not fit the compact column of
        // 148. Equal minimum and maximum heights pin the button's height.
        button->setMinimumSize(0, compact ? 48 : 60);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMaximumHeight(compact ? 48 : 60);
    }
    for (QPushButton *button : {cancel_button, save_button}) {
        button->setMinimumHeight(compact ? 50 : 60);
        button->setMaximumHeight(compact ? 50 : 60);
    }
    const bool stacked = width() < STACK_BELOW_WIDTH;
    // Goes through the rows of hidden categories too, so switching category needs no new pass. The
    // cast holds because setting_row() gives each row a QBoxLayout.
    for (QWidget *row : setting_rows) {
        auto *layout = static_cast<QBoxLayout *>(row->layout());
        layout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        layout->setSpacing(stacked ? 10 : 24);
        row->setProperty("stacked", stacked);
    }
}

}  // namespace kovrat
