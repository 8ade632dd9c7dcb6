/*
 * Keeps a theme's boxes, colours, sizes and icons in hash tables and turns them into one Qt style
 * sheet. style_sheet() passes a single SheetWriter through the write_ helpers, and since equally
 * specific rules are settled by position, the order of those calls is part of the result. apply()
 * builds the sheet at that moment, so entries changed afterwards show only after another apply().
 * own() and of() find an applied theme again through the object tree, by its object name.
 */
#include "kit/ui/ui_theme.h"

#include "engine/text/font_library.h"

#include <QWidget>

#include <utility>
#include <vector>

namespace kovrat {
namespace {

// The constructor sets this as the object name and own() searches for it; a theme renamed later
// would no longer be found.
constexpr const char *THEME_NAME = "KovratTheme";

// Rules collected per full selector in the order they are first written; later rules win in a style sheet,
// so the state order (normal, focus, hover, pressed, disabled) is the order of precedence.
class SheetWriter {
public:
    // Merges into the selector's existing rule or appends a new one. A selector keeps the place it
    // got first: a font, a box and a colour added for QPushButton form one block where the font
    // was written. The linear search keeps that order, which a hash would lose. Bodies are joined
    // by a bare space, so each string has to bring its own closing semicolon.
    void add(const QString &selector, const QString &declarations) {
        for (auto &[existing, body] : rules) {
            if (existing == selector) {
                body += QLatin1Char(' ') + declarations;
                return;
            }
        }
        rules.emplace_back(selector, declarations);
    }
    QString text() const {
        QString out;
        for (const auto &[selector, body] : rules) {
            out += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
        }
        return out;
    }

private:
    std::vector<std::pair<QString, QString>> rules;
};

// Returns an empty string when the kind has neither a path nor a positive size; callers test for
// that to avoid an empty rule. With no path and size 20 the result is "font-size: 20px;" and the
// family is left alone.
QString font_declarations(const UiTheme &theme, UiTheme::Kind kind) {
    QString out;
    const QString path = theme.font_path(kind);
    if (!path.isEmpty()) {
        out += QStringLiteral("font-family: \"%1\"; ").arg(FontLibrary::family(path));
    }
    if (theme.font_size(kind) > 0) {
        out += QStringLiteral("font-size: %1px;").arg(theme.font_size(kind));
    }
    return out;
}

// Selector and the states a kind's boxes come in, with the pseudo-state each maps to.
struct StateRule {
    const char *state;
    const char *pseudo;
};

// Qt counts these pseudo-states as equally specific, so the last match wins. A focused button held
// down under the mouse matches focus, hover and pressed, and takes the pressed box.
constexpr StateRule BUTTON_STATES[] = {
    {"normal", ""}, {"focus", ":focus"}, {"hover", ":hover"}, {"pressed", ":pressed"}, {"disabled", ":disabled"}};
// There is no focus entry, so gaining focus does not change the text colour.
constexpr StateRule COLOR_STATES[] = {{"font_color", ""},
                                      {"font_hover_color", ":hover"},
                                      {"font_pressed_color", ":pressed"},
                                      {"font_disabled_color", ":disabled"}};

// A state without a box gets no box rule and falls back to the plain selector, which matches the
// control in every state.
void write_boxes(SheetWriter &writer, const UiTheme &theme, UiTheme::Kind kind, const QString &selector) {
    for (const StateRule &rule : BUTTON_STATES) {
        const QString state = QString::fromLatin1(rule.state);
        if (!theme.has_box(kind, state)) {
            continue;
        }
        const BoxStyle box = theme.box(kind, state);
        // A focus box draws over the state beneath it: only its border shows.
        const QString body = state == QLatin1String("focus")
                                 ? QStringLiteral("border-color: %1;").arg(BoxStyle::css_color(box.border))
                                 : box.sheet();
        writer.add(selector + QString::fromLatin1(rule.pseudo), body);
    }
}

// An unset colour comes back invalid from color() and writes nothing. Valid ones join the rule of
// the same selector if a box has already created it.
void write_colors(SheetWriter &writer, const UiTheme &theme, UiTheme::Kind kind, const QString &selector) {
    for (const StateRule &rule : COLOR_STATES) {
        const QColor color = theme.color(kind, QString::fromLatin1(rule.state));
        if (color.isValid()) {
            writer.add(selector + QString::fromLatin1(rule.pseudo),
                       QStringLiteral("color: %1;").arg(BoxStyle::css_color(color)));
        }
    }
}

// Boxes go before colours so that their state selectors are first written in the order of
// BUTTON_STATES; the colours then join those rules without moving them.
void write_control(SheetWriter &writer, const UiTheme &theme, UiTheme::Kind kind, const QString &selector) {
    const QString font = font_declarations(theme, kind);
    if (!font.isEmpty()) {
        writer.add(selector, font);
    }
    write_boxes(writer, theme, kind, selector);
    write_colors(writer, theme, kind, selector);
}

// Unlike a button's, the focus box of a text field is written whole, not just its border. The
// read-only rule follows it, so a read-only field that has focus still shows the read-only box.
void write_line_edit(SheetWriter &writer, const UiTheme &theme) {
    using Kind = UiTheme::Kind;
    const QString selector = QStringLiteral("QLineEdit");
    if (theme.has_box(Kind::LineEdit, QStringLiteral("normal"))) {
        writer.add(selector, theme.box(Kind::LineEdit, QStringLiteral("normal")).sheet());
    }
    if (theme.has_box(Kind::LineEdit, QStringLiteral("focus"))) {
        writer.add(selector + QStringLiteral(":focus"), theme.box(Kind::LineEdit, QStringLiteral("focus")).sheet());
    }
    if (theme.has_box(Kind::LineEdit, QStringLiteral("read_only"))) {
        writer.add(selector + QStringLiteral(":read-only"),
                   theme.box(Kind::LineEdit, QStringLiteral("read_only")).sheet());
    }
    write_colors(writer, theme, Kind::LineEdit, selector);
    const QColor selection = theme.color(Kind::LineEdit, QStringLiteral("selection_color"));
    if (selection.isValid()) {
        writer.add(selector, QStringLiteral("selection-background-color: %1;").arg(BoxStyle::css_color(selection)));
    }
}

// Multi-line text (a chat log, a document to read) wears the text field's look: without a rule of its own Qt
// fills it with the platform's white base on the dark pages. Style sheets know no read-only state for these
// widgets, so the read-only box goes by the property (set before the widget is first shown).
void write_text_area(SheetWriter &writer, const UiTheme &theme) {
    using Kind = UiTheme::Kind;
    // SheetWriter compares this exact text, so the normal box, the text colour and the selection
    // colour below end up in one rule.
    const QString areas = QStringLiteral("QPlainTextEdit, QTextEdit");
    // Each state is spelled out for both classes, because a suffix added after the list would
    // apply to QTextEdit alone. The property test weighs as much as :focus, so read-only wins by
    // standing last.
    const std::pair<const char *, QString> states[] = {
        {"normal", areas},
        {"focus", QStringLiteral("QPlainTextEdit:focus, QTextEdit:focus")},
        {"read_only", QStringLiteral("QPlainTextEdit[readOnly=\"true\"], QTextEdit[readOnly=\"true\"]")}};
    for (const auto &[state, selector] : states) {
        if (theme.has_box(Kind::LineEdit, QString::fromLatin1(state))) {
            writer.add(selector, theme.box(Kind::LineEdit, QString::fromLatin1(state)).sheet());
        }
    }
    // Only the normal text colour is taken from the LineEdit entries; the hover, pressed and
    // disabled colours get no rule here.
    const QColor text = theme.color(Kind::LineEdit, QStringLiteral("font_color"));
    if (text.isValid()) {
        writer.add(areas, QStringLiteral("color: %1;").arg(BoxStyle::css_color(text)));
    }
    const QColor selection = theme.color(Kind::LineEdit, QStringLiteral("selection_color"));
    if (selection.isValid()) {
        writer.add(areas, QStringLiteral("selection-background-color: %1;").arg(BoxStyle::css_color(selection)));
    }
}

void write_popup(SheetWriter &writer, const UiTheme &theme) {
    using Kind = UiTheme::Kind;
    // The second selector reaches the list that drops down from a combo box, so that it shares the
    // menu's panel.
    const QString selector = QStringLiteral("QMenu, QComboBox QAbstractItemView");
    if (theme.has_box(Kind::PopupMenu, QStringLiteral("panel"))) {
        writer.add(selector, theme.box(Kind::PopupMenu, QStringLiteral("panel")).sheet());
    }
    write_colors(writer, theme, Kind::PopupMenu, selector);
    const QString font = font_declarations(theme, Kind::PopupMenu);
    if (!font.isEmpty()) {
        writer.add(selector, font);
    }
    // The fallback of -1 marks an unset constant, so an explicit 0 still writes a rule. Half the
    // separation goes above and half below an item: 8 gives 4px each, and 9 also gives 4px because
    // the division drops the remainder.
    const int spacing = theme.constant(Kind::PopupMenu, QStringLiteral("v_separation"), -1);
    if (spacing >= 0) {
        writer.add(QStringLiteral("QMenu::item"), QStringLiteral("padding: %1px 12px;").arg(spacing / 2));
    }
}

void write_slider(SheetWriter &writer, const UiTheme &theme) {
    using Kind = UiTheme::Kind;
    // The two lists are paired by index and must keep the same length and order: "grabber_area" at
    // index 1 styles the sub-page, the part of the groove the handle has already passed.
    const QStringList parts{QStringLiteral("slider"), QStringLiteral("grabber_area"),
                            QStringLiteral("grabber_area_highlight")};
    const QStringList selectors{QStringLiteral("QSlider::groove:horizontal"),
                                QStringLiteral("QSlider::sub-page:horizontal"),
                                QStringLiteral("QSlider::sub-page:horizontal:hover")};
    for (int i = 0; i < parts.size(); ++i) {
        if (theme.has_box(Kind::Slider, parts[i])) {
            writer.add(selectors[i], theme.box(Kind::Slider, parts[i]).sheet());
        }
    }
    const QString knob = theme.icon(Kind::Slider, QStringLiteral("grabber"));
    if (!knob.isEmpty()) {
        // Qt lays the handle out inside the groove. The negative margin lets the knob reach 10px
        // beyond it above and below, where a thin groove would otherwise limit its height.
        writer.add(QStringLiteral("QSlider::handle:horizontal"),
                   QStringLiteral("image: %1; margin: -10px 0;").arg(BoxStyle::css_url(knob)));
    }
}

void write_tabs(SheetWriter &writer, const UiTheme &theme) {
    using Kind = UiTheme::Kind;
    const QString tab = QStringLiteral("QTabBar::tab");
    const QString font = font_declarations(theme, Kind::TabBar);
    if (!font.isEmpty()) {
        writer.add(tab, font);
    }
    // Hover stands last and is as specific as the other two, so a tab under the mouse shows the
    // hover box even while it is selected.
    const std::pair<const char *, const char *> states[] = {
        {"tab_unselected", ":!selected"}, {"tab_selected", ":selected"}, {"tab_hovered", ":hover"}};
    for (const auto &[state, pseudo] : states) {
        if (theme.has_box(Kind::TabBar, QString::fromLatin1(state))) {
            writer.add(tab + QString::fromLatin1(pseudo), theme.box(Kind::TabBar, QString::fromLatin1(state)).sheet());
        }
    }
    // These join the box rules of the same selectors. Hover has no colour entry here, only a box.
    const std::pair<const char *, const char *> colors[] = {{"font_unselected_color", ":!selected"},
                                                            {"font_selected_color", ":selected"}};
    for (const auto &[name, pseudo] : colors) {
        const QColor color = theme.color(Kind::TabBar, QString::fromLatin1(name));
        if (color.isValid()) {
            writer.add(tab + QString::fromLatin1(pseudo), QStringLiteral("color: %1;").arg(BoxStyle::css_color(color)));
        }
    }
    if (theme.has_box(Kind::TabPanel, QStringLiteral("panel"))) {
        writer.add(QStringLiteral("QTabWidget::pane"), theme.box(Kind::TabPanel, QStringLiteral("panel")).sheet());
    }
}

void write_scroll_bar(SheetWriter &writer, const UiTheme &theme) {
    using Kind = UiTheme::Kind;
    // Pressed follows hover because a grabber held under the mouse matches both. The rules cover
    // vertical bars only.
    const std::pair<const char *, const char *> parts[] = {
        {"scroll", "QScrollBar:vertical"},
        {"grabber", "QScrollBar::handle:vertical"},
        {"grabber_highlight", "QScrollBar::handle:vertical:hover"},
        {"grabber_pressed", "QScrollBar::handle:vertical:pressed"}};
    for (const auto &[state, selector] : parts) {
        if (theme.has_box(Kind::ScrollBar, QString::fromLatin1(state))) {
            writer.add(QString::fromLatin1(selector), theme.box(Kind::ScrollBar, QString::fromLatin1(state)).sheet());
        }
    }
    // These two rules do not depend on the theme, so even an empty theme produces them. Zero
    // height takes away the room of the arrow buttons, and the transparent page areas let the
    // track's box show through.
    writer.add(QStringLiteral("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"),
               QStringLiteral("height: 0px;"));
    writer.add(QStringLiteral("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"),
               QStringLiteral("background: transparent;"));
}

}  // namespace

UiTheme::UiTheme(QObject *parent) : QObject(parent) {
    setObjectName(QString::fromLatin1(THEME_NAME));
}

// Folds kind and name into one flat key: PushButton has the value 3, so its hover box is stored
// under "3/hover". The number ends at the first slash, so entries of two kinds cannot collide
// whatever the name is.
QString UiTheme::_key(Kind kind, const QString &name) {
    return QString::number(static_cast<int>(kind)) + QLatin1Char('/') + name;
}

// A second call for the same kind and state replaces the box as a whole; nothing is merged.
void UiTheme::set_box(Kind kind, const QString &state, const BoxStyle &box) {
    boxes.insert(_key(kind, state), box);
}

// A missing entry gives a default-built BoxStyle, which looks like any other value; has_box()
// tells the two apart.
BoxStyle UiTheme::box(Kind kind, const QString &state) const {
    return boxes.value(_key(kind, state));
}

bool UiTheme::has_box(Kind kind, const QString &state) const {
    return boxes.contains(_key(kind, state));
}

void UiTheme::set_color(Kind kind, const QString &name, const QColor &color) {
    colors.insert(_key(kind, name), color);
}

// Gives an invalid QColor when nothing was set, which the sheet code reads as "write no rule".
QColor UiTheme::color(Kind kind, const QString &name) const {
    return colors.value(_key(kind, name));
}

void UiTheme::set_constant(Kind kind, const QString &name, int value) {
    constants.insert(_key(kind, name), value);
}

// The fallback covers only a missing entry; a stored 0 or negative value is returned as it is.
int UiTheme::constant(Kind kind, const QString &name, int fallback) const {
    return constants.value(_key(kind, name), fallback);
}

// A kind has a single font, so path and size are filed under the kind without an entry name, and
// both are replaced together.
void UiTheme::set_font(Kind kind, const QString &path, int pixel_size) {
    font_paths.insert(_key(kind, QString()), path);
    font_sizes.insert(_key(kind, QString()), pixel_size);
}

// 0 stands for "not set"; the sheet code skips sizes that are not positive.
int UiTheme::font_size(Kind kind) const {
    return font_sizes.value(_key(kind, QString()), 0);
}

QString UiTheme::font_path(Kind kind) const {
    return font_paths.value(_key(kind, QString()));
}

void UiTheme::set_icon(Kind kind, const QString &name, const QString &path) {
    icons.insert(_key(kind, name), path);
}

QString UiTheme::icon(Kind kind, const QString &name) const {
    return icons.value(_key(kind, name));
}

QString UiTheme::style_sheet() const {
    SheetWriter writer;
    // QWidget also matches its subclasses and is only as specific as a plain QPushButton selector,
    // so this rule has to come first. With 18 for All and 22 for PushButton, buttons get 22 and
    // controls without a size of their own get 18.
    if (font_size(Kind::All) > 0) {
        writer.add(QStringLiteral("QWidget"), QStringLiteral("font-size: %1px;").arg(font_size(Kind::All)));
    }
    if (has_box(Kind::DialogPanel, QStringLiteral("panel"))) {
        writer.add(QStringLiteral("QDialog"), box(Kind::DialogPanel, QStringLiteral("panel")).sheet());
    }
    write_control(writer, *this, Kind::PushButton, QStringLiteral("QPushButton"));
    write_control(writer, *this, Kind::OptionPicker, QStringLiteral("QComboBox"));
    write_control(writer, *this, Kind::MenuButton, QStringLiteral("QToolButton"));
    write_control(writer, *this, Kind::CheckButton, QStringLiteral("QCheckBox"));
    write_line_edit(writer, *this);
    write_text_area(writer, *this);
    write_popup(writer, *this);
    const QColor label = color(Kind::Label, QStringLiteral("font_color"));
    if (label.isValid()) {
        writer.add(QStringLiteral("QLabel"), QStringLiteral("color: %1;").arg(BoxStyle::css_color(label)));
    }
    write_slider(writer, *this);
    write_tabs(writer, *this);
    write_scroll_bar(writer, *this);
    return writer.text();
}

// Looks at direct children only, since a theme found deeper down was applied to some descendant.
UiTheme *UiTheme::own(const QWidget *widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    return widget->findChild<UiTheme *>(QString::fromLatin1(THEME_NAME), Qt::FindDirectChildrenOnly);
}

// Starts at the widget itself, so the nearest theme hides those further out. parentWidget() also
// leads from a dialog to the widget it was opened for, so a dialog without a theme finds that one.
// The result is null when the chain has none.
UiTheme *UiTheme::of(const QWidget *widget) {
    for (const QWidget *at = widget; at != nullptr; at = at->parentWidget()) {
        if (UiTheme *theme = own(at)) {
            return theme;
        }
    }
    return nullptr;
}

// Ownership passes to the target through the parent link, so the theme has to live on the heap.
// With a null target nothing happens and the caller's ownership stays as it was.
void UiTheme::apply(QWidget *target) {
    if (target == nullptr) {
        return;
    }
    UiTheme *previous = own(target);
    // Applying the same theme again must not delete it; that call just rebuilds the sheet, which
    // is how later changes reach the screen.
    if (previous != nullptr && previous != this) {
        previous->setParent(nullptr);
        delete previous;
    }
    setParent(target);
    // Takes the place of any sheet the target itself had before.
    target->setStyleSheet(style_sheet());
}

}  // namespace kovrat
