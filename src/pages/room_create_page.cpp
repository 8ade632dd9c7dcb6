/*
 * Builds the form for opening a room and turns its choices into one option map. The pickers hold
 * the state: room_settings() reads them afresh on each call, and the size caption, the preview's
 * dimensions and submit() all draw on it. A change of gameplay runs _gameplay_changed(), which
 * locks, relabels or resets the pickers that depend on it and ends in _redraw(). submit() checks
 * name, password and style ownership in that order, stops at the first failure with a status text,
 * and otherwise emits create_requested with the map.
 */
#include "pages/room_create_page.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/records/match_labels.h"
#include "core/records/play_modes.h"
#include "core/sim/game_config.h"
#include "kit/ui/room_field_preview.h"
#include "kit/ui/room_screen.h"
#include "menu/play_mode_art.h"
#include "pages/page_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// An index into the field size picker. Each item there carries its own index as data, so the same
// number also selects the field and goal presets in room_settings().
constexpr int MIDDLE_FIELD = 1;  // "Orta"

}  // namespace

// The map from room_settings() iterates by key, so "arena_theme" comes out before "gameplay"; this
// list carries the order the map cannot. A key added there needs its place here too.
const QStringList &RoomCreatePage::option_order() {
    static const QStringList ORDER{"gameplay", "name",   "size",      "visibility",  "password", "seconds",
                                   "goals",    "width",  "height",    "goal_width",  "arena_theme", "ball_skin"};
    return ORDER;
}

// The page object is a child of frame.root and goes with it. Widgets are filled first and
// connected last, so filling them runs no handler on a half-built form; the two handler calls at
// the end then bring the form to its first consistent state.
RoomCreatePage::RoomCreatePage(const Inputs &inputs, const RemoteMarket &market, const CosmeticCatalog &cosmetics,
                               const PageKit &kit, const PageKit::Frame &frame)
    : QObject(frame.root), catalog(cosmetics), owns(inputs.owns) {
    QHBoxLayout *sections = PageKit::row(frame.page);

    QVBoxLayout *pitch = PageParts::section(sections, QStringLiteral("Saha ve top"));
    // The preview is built before the pickers it reads, so these callbacks and room_settings()
    // must cope with null pickers and fall back to "classic" and the middle field. They fetch the
    // values when called, so a repaint is enough to show a new choice.
    preview = RoomScreen::field_preview(
        market, pitch->parentWidget(),
        [this] {
            const QVariantMap o = room_settings();
            return Vec2{float(o.value("width").toDouble()), float(o.value("height").toDouble())};
        },
        [this] { return arena_picker ? arena_picker->currentData().toString() : QStringLiteral("classic"); },
        [this] { return gameplay_picker ? gameplay_picker->currentData().toString() : QStringLiteral("classic"); },
        [this] { return room_settings().value("goal_width").toDouble(); });
    preview->setObjectName(QStringLiteral("RoomFieldPreview"));
    preview->setMinimumHeight(180);
    dimensions = PageKit::label(pitch, QString(), 18, PageParts::MUTED);
    dimensions->setObjectName(QStringLiteral("RoomFieldDimensions"));
    QHBoxLayout *styles = PageKit::row(pitch);
    arena_picker = PageParts::choice(styles, QStringLiteral("Stadyum"), QStringLiteral("RoomStadium"));
    field_picker = PageParts::choice(styles, QStringLiteral("Saha boyutu"), QStringLiteral("RoomFieldSize"));
    // The item data is the preset number, not a size in metres; room_settings() looks the size up.
    for (int i = 0; i < MatchLabels::FIELD_LABELS.size(); ++i) field_picker->addItem(MatchLabels::FIELD_LABELS[i], i);
    field_picker->setCurrentIndex(MIDDLE_FIELD);
    QHBoxLayout *ball_row = PageKit::row(pitch);
    ball_picker = PageParts::choice(ball_row, QStringLiteral("Maç topu"), QStringLiteral("RoomBall"));
    // Both fills need the member `owns`, set in the initializer list, to decide which styles are
    // locked.
    _fill_styles(arena_picker, QStringLiteral("arena"), inputs.arena);
    _fill_styles(ball_picker, QStringLiteral("ball"), inputs.ball);

    QVBoxLayout *rules = PageParts::section(sections, QStringLiteral("Maç ayarları"));
    QHBoxLayout *mode_row = PageKit::row(rules);
    art = new PlayModeArt;
    art->setObjectName(QStringLiteral("RoomGameplayArt"));
    art->setFixedSize(96, 96);
    mode_row->addWidget(art);
    gameplay_picker = PageParts::choice(mode_row, QStringLiteral("Oyun modu"), QStringLiteral("RoomGameplay"));
    for (const QString &id : PlayModes::room_modes()) gameplay_picker->addItem(MatchLabels::gameplay_label(id), id);
    // findData() gives -1 for an unknown gameplay, which max() turns into the first entry, so the
    // picker is not left without a choice.
    gameplay_picker->setCurrentIndex(std::max(0, gameplay_picker->findData(inputs.gameplay)));
    description = PageKit::label(rules, QString(), 17, PageParts::MUTED);
    description->setObjectName(QStringLiteral("RoomGameplayInfo"));
    PageKit::label(rules, QStringLiteral("Oda adı"), 17, PageParts::MUTED);
    // The suffix adds 6 characters and the whole is cut to MAX_NAME: a display name of 38 makes
    // 44, and the last 4 are dropped.
    name_field = PageKit::edit(rules, QStringLiteral("Oda adı"), (inputs.display_name + QStringLiteral(" odası")).left(MAX_NAME));
    name_field->setObjectName(QStringLiteral("RoomName"));
    name_field->setMaxLength(MAX_NAME);
    QHBoxLayout *who = PageKit::row(rules);
    size_picker = PageParts::choice(who, QStringLiteral("Takım boyutu"), QStringLiteral("RoomTeamSize"));
    for (qint64 size : GameConfig::MODES) size_picker->addItem(QStringLiteral("%1 v %1").arg(size), size);
    // A team size that is not on offer falls back to the first one.
    size_picker->setCurrentIndex(std::max(0, size_picker->findData(inputs.team_size)));
    visibility_picker = PageParts::choice(who, QStringLiteral("Odaya kimler katılabilir?"), QStringLiteral("RoomVisibility"));
    visibility_picker->addItem(QStringLiteral("Herkese açık"), QStringLiteral("public"));
    visibility_picker->addItem(QStringLiteral("Şifreli"), QStringLiteral("password"));
    visibility_picker->addItem(QStringLiteral("Yalnız davetliler"), QStringLiteral("private"));
    password_field = PageKit::edit(rules, QStringLiteral("En az 4 karakterlik oda şifresi"));
    password_field->setObjectName(QStringLiteral("RoomPassword"));
    password_field->setEchoMode(QLineEdit::Password);
    password_field->setMaxLength(MAX_PASSWORD);
    access_note = PageKit::label(rules, QStringLiteral("Oda listede görünmez. Katılacak oyunculara davet gönder."), 17,
                                 PageParts::MUTED);
    access_note->setObjectName(QStringLiteral("RoomAccessNote"));
    QHBoxLayout *length = PageKit::row(rules);
    minutes_picker = PageParts::choice(length, QStringLiteral("Maç süresi"), QStringLiteral("RoomMinutes"));
    for (int minutes : MINUTES) minutes_picker->addItem(QStringLiteral("%1 dakika").arg(minutes), minutes);
    // indexOf() looks up the position of the default, here 1 in {1, 3, 5, 10, 15}. The value
    // looked up has to stay in the list, or the index becomes -1 and nothing is selected.
    minutes_picker->setCurrentIndex(MINUTES.indexOf(3));
    goals_picker = PageParts::choice(length, QStringLiteral("Gol sınırı"), QStringLiteral("RoomGoals"));
    for (int goals : GOALS) goals_picker->addItem(QStringLiteral("%1 gol").arg(goals), goals);
    goals_picker->setCurrentIndex(GOALS.indexOf(5));

    QPushButton *create = kit.button(frame.footer, QStringLiteral("Odayı aç"), [this] { submit(); });
    create->setObjectName(QStringLiteral("RoomCreate"));
    PageKit::label(frame.footer, QStringLiteral("Özel maçlarda derece puanı kazanılmaz."), 16, PageParts::MUTED);

    connect(gameplay_picker, &QComboBox::currentIndexChanged, this, &RoomCreatePage::_gameplay_changed);
    connect(field_picker, &QComboBox::currentIndexChanged, this, &RoomCreatePage::_redraw);
    connect(arena_picker, &QComboBox::currentIndexChanged, this, &RoomCreatePage::_redraw);
    connect(visibility_picker, &QComboBox::currentIndexChanged, this, &RoomCreatePage::_access_changed);
    // The handlers were connected after the initial choices were set, so both run once by hand.
    // _gameplay_changed() comes with a _redraw(), which also writes the first size caption.
    _access_changed();
    _gameplay_changed();
}

// Greys out one entry of a combo box. This works through the QStandardItemModel a QComboBox has by
// default; with another model, or an index without an item, nothing happens. A disabled entry
// cannot be picked by the user but stays selected if it already was, and setCurrentIndex() can
// still reach it, so callers move the selection themselves.
void RoomCreatePage::_enable_item(QComboBox *picker, int index, bool enabled) {
    if (auto *model = qobject_cast<QStandardItemModel *>(picker->model())) {
        if (QStandardItem *item = model->item(index)) item->setEnabled(enabled);
    }
}

bool RoomCreatePage::_item_enabled(const QComboBox *picker, int index) {
    const auto *model = qobject_cast<const QStandardItemModel *>(picker->model());
    const QStandardItem *item = model ? model->item(index) : nullptr;
    return item && item->isEnabled();
}

// Lists every style of the kind, locked ones included, so the player sees what exists. The choice
// falls on `preferred` if it is owned, else on the first owned style, else on entry 0.
void RoomCreatePage::_fill_styles(QComboBox *picker, const QString &kind, const QString &preferred) {
    // Clearing and refilling would each report an index change and run _redraw() on a partly
    // filled picker. With the signals blocked, the caller has to redraw afterwards.
    const QSignalBlocker quiet(picker);
    picker->clear();
    const QStringList ids = catalog.style_ids(kind);
    const QStringList labels = catalog.style_labels(kind);
    int preferred_index = -1;
    int first_owned = -1;
    for (int i = 0; i < ids.size(); ++i) {
        // The classic stadium and ball are every player's.
        const bool owned = ids[i] == u"classic" || (owns && owns(kind, ids[i]));
        // The lock mark is in the label alone; the item data stays the plain id that
        // room_settings() reads.
        picker->addItem(owned ? labels.value(i) : labels.value(i) + QStringLiteral(" · Kilitli"), ids[i]);
        _enable_item(picker, i, owned);
        if (owned && first_owned < 0) first_owned = i;
        if (owned && ids[i] == preferred) preferred_index = i;
    }
    picker->setCurrentIndex(preferred_index >= 0 ? preferred_index : std::max(0, first_owned));
}

void RoomCreatePage::refresh_style_choices(std::function<bool(const QString &, const QString &)> owner) {
    // Must come before the refill, since _fill_styles() asks the member `owns`.
    owns = std::move(owner);
    for (auto [picker, kind] : {std::pair{arena_picker.data(), QStringLiteral("arena")},
                                std::pair{ball_picker.data(), QStringLiteral("ball")}}) {
        if (!picker) continue;
        // The current id is copied out as a string before _fill_styles() clears the picker, so the
        // choice survives the refill as long as it is still owned.
        _fill_styles(picker, kind, picker->currentData().toString());
    }
    _redraw();
}

// Shows the password field or the invitation note, whichever fits the access. A hidden password
// keeps its text, so switching to public and back does not lose it; room_settings() leaves it out
// meanwhile.
void RoomCreatePage::_access_changed() {
    const QString access = visibility_picker->currentData().toString();
    password_field->setVisible(access == u"password");
    access_note->setVisible(access == u"private");
}

// Applies the limits of the chosen gameplay. Each step also undoes what the previous gameplay did
// to locks and labels, but values that were moved stay: after penalty, a match of 10 minutes
// remains at 3.
void RoomCreatePage::_gameplay_changed() {
    const QString mode = gameplay_picker->currentData().toString();
    description->setText(MatchLabels::gameplay_description(mode));
    if (art) art->select(mode == u"classic" ? QStringLiteral("rooms") : mode);
    const bool penalty = mode == u"penalty";
    // Penalty allows 1 and 3 minutes. Disabling an entry does not deselect it, so a longer choice
    // is moved to 3.
    for (int i = 0; i < MINUTES.size(); ++i) _enable_item(minutes_picker, i, !penalty || MINUTES[i] <= 3);
    if (penalty && minutes_picker->currentData().toInt() > 3) minutes_picker->setCurrentIndex(MINUTES.indexOf(3));
    goals_picker->setEnabled(!penalty && mode != u"dodgeball");
    // Restores the plain goal labels first, since penalty and dodgeball overwrite one of them
    // below.
    for (int i = 0; i < GOALS.size(); ++i) goals_picker->setItemText(i, QStringLiteral("%1 gol").arg(GOALS[i]));
    // Just the label of the current entry changes; its data, and so the "goals" value in
    // room_settings(), remains the number chosen before.
    if (penalty) goals_picker->setItemText(goals_picker->currentIndex(), QStringLiteral("3 atış + uzatma"));
    if (mode == u"dodgeball") {
        // Entry 0 carries the value 3, which matches the label of three rounds.
        goals_picker->setCurrentIndex(0);
        goals_picker->setItemText(0, QStringLiteral("3 raund"));
    }
    size_picker->setItemText(1, QStringLiteral("2 v 2"));
    size_picker->setEnabled(mode != u"sniper" && !penalty);
    const bool split = mode == u"split";
    // Split stops at 3 a side: with 4 or more selected, the choice drops to 3, while smaller teams
    // are kept.
    for (int i = 0; i < size_picker->count(); ++i) _enable_item(size_picker, i, !split || size_picker->itemData(i).toInt() <= 3);
    if (split && size_picker->currentData().toInt() > 3) size_picker->setCurrentIndex(size_picker->findData(3));
    if (penalty || mode == u"sniper") size_picker->setCurrentIndex(0);
    // Sniper and futsal have a fixed pitch, so the picker is locked. Sniper also moves it to the
    // middle entry; futsal leaves it, and the earlier size is back when the gameplay changes
    // again.
    field_picker->setEnabled(mode != u"sniper" && mode != u"futsal");
    if (mode == u"sniper") field_picker->setCurrentIndex(MIDDLE_FIELD);
    _redraw();
}

QString RoomCreatePage::field_line() const { return dimensions ? dimensions->text() : QString(); }

void RoomCreatePage::_redraw() {
    const QVariantMap options = room_settings();
    const QString mode = options.value("gameplay").toString();
    const QString suffix = mode == u"sniper"   ? QStringLiteral("  ·  Takım başına üç kale")
                           : mode == u"futsal" ? QStringLiteral("  ·  Salon")
                                               : QString();
    if (dimensions) {
        // The casts cut to whole metres for display, so 27.5 would read 27; the option map keeps
        // the exact value.
        dimensions->setText(QStringLiteral("%1 × %2 m%3")
                                .arg(qint64(options.value("width").toDouble()))
                                .arg(qint64(options.value("height").toDouble()))
                                .arg(suffix));
    }
    if (preview) preview->update();
}

// The one place where choices become room options. It applies the fixed values of a gameplay
// itself instead of relying on the pickers having been moved.
QVariantMap RoomCreatePage::room_settings() const {
    const QString mode = gameplay_picker ? gameplay_picker->currentData().toString() : QStringLiteral("classic");
    // The clamp keeps the index inside the three presets used on the next two lines.
    const int preset = std::clamp(field_picker ? field_picker->currentData().toInt() : MIDDLE_FIELD, 0, 2);
    Vec2 field = GameConfig::FIELD_PRESETS[size_t(preset)];
    double goal_width = GameConfig::GOAL_PRESETS[size_t(preset)];
    // Overrides the preset whatever the size picker shows; pitch and goal width have to change
    // together.
    if (mode == u"sniper") {
        field = GameConfig::SNIPER_FIELD;
        goal_width = GameConfig::SNIPER_GOAL_WIDTH;
    } else if (mode == u"futsal") {
        field = GameConfig::FUTSAL_FIELD;
        goal_width = GameConfig::FUTSAL_GOAL_WIDTH;
    }
    const QString access = visibility_picker ? visibility_picker->currentData().toString() : QStringLiteral("public");
    const bool single = mode == u"sniper" || mode == u"penalty";
    // Sniper and penalty are always sent as size 1. The password is filled in just for password
    // access, so text left in the hidden field does not go out with a public room. Minutes become
    // seconds: 3 gives 180.
    return {{"gameplay", mode},
            {"name", name_field ? name_field->text() : QString()},
            {"size", single ? qint64(1) : (size_picker ? size_picker->currentData().toLongLong() : qint64(1))},
            {"visibility", access},
            {"password", access == u"password" && password_field ? password_field->text() : QString()},
            {"seconds", qint64(minutes_picker ? minutes_picker->currentData().toInt() : 3) * 60},
            {"goals", qint64(goals_picker ? goals_picker->currentData().toInt() : 5)},
            {"width", double(field.x)},
            {"height", double(field.y)},
            {"goal_width", goal_width},
            {"arena_theme", arena_picker ? arena_picker->currentData().toString() : QStringLiteral("classic")},
            {"ball_skin", ball_picker ? ball_picker->currentData().toString() : QStringLiteral("classic")}};
}

void RoomCreatePage::submit() {
    const QVariantMap options = room_settings();
    // Trimming serves the check only: a name of blanks is refused, but an accepted name goes out
    // as typed.
    if (options.value("name").toString().trimmed().isEmpty()) {
        emit status(QStringLiteral("Odana bir isim ver."));
        return;
    }
    // The length counts the text as typed, blanks included: 3 characters are refused, 4 pass.
    if (options.value("visibility").toString() == u"password" && password_field->text().size() < MIN_PASSWORD) {
        emit status(QStringLiteral("Şifreli oda için en az 4 karakter gir."));
        return;
    }
    const QString arena = options.value("arena_theme").toString();
    const QString ball = options.value("ball_skin").toString();
    // The same rule as in _fill_styles(), asked again because that method can fall back to entry 0
    // when nothing is owned, and because ownership may have changed since the fill.
    const auto owned = [this](const QString &kind, const QString &id) { return id == u"classic" || (owns && owns(kind, id)); };
    if (!owned(QStringLiteral("arena"), arena) || !owned(QStringLiteral("ball"), ball)) {
        emit status(QStringLiteral("Bu görünümü marketten açmalısın."));
        return;
    }
    // Sent before the request, so a status raised by a directly connected handler of
    // create_requested comes after this one and is not overwritten by it.
    emit status(QStringLiteral("Odan açılıyor…"));
    emit create_requested(options);
}

}  // namespace kovrat
