/*
 * Defines the look of the application's widgets: a theme with fonts, colours, boxes and icons per
 * widget kind, and helpers that style single buttons, message boxes and the logo plate. Framed
 * boxes start from AppStyle::box and bars from AppStyle::track, so a change there spreads through
 * the whole theme. make_theme fills a new theme through the four theme functions, whose order
 * matters where a later one replaces an earlier entry. dialog_theme adjusts such a theme, and
 * dialog applies it to a message box.
 */
#include "kit/ui/app_style.h"

#include "core/catalog/color_hex.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/tap_feedback.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/ui_tree.h"
#include "kit/ui/widget_look.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace kovrat {
namespace {

QColor hex(const char *text) {
    return ColorHex::color(QString::fromLatin1(text));
}

using Kind = UiTheme::Kind;

void theme_window(UiTheme &theme) {
    BoxStyle frame = AppStyle::box(hex("0b2130"), AppStyle::GOLD);
    // box() sets a border of 1 on each side, so the top becomes 59. The 58 is repeated as
    // title_height below; the two have to change together.
    frame.border_width.setTop(frame.border_width.top() + 58);  // room for the title bar
    theme.set_box(Kind::WindowFrame, QStringLiteral("embedded_border"), frame);
    // The same frame with and without focus, so a window does not change its look when it loses
    // focus.
    theme.set_box(Kind::WindowFrame, QStringLiteral("embedded_unfocused_border"), frame);
    theme.set_color(Kind::WindowFrame, QStringLiteral("title_color"), AppStyle::GOLD);
    theme.set_font(Kind::WindowFrame, QString::fromLatin1(AppStyle::FONT), 24);
    theme.set_constant(Kind::WindowFrame, QStringLiteral("title_height"), 58);
    theme.set_constant(Kind::WindowFrame, QStringLiteral("close_h_offset"), 136);
    theme.set_constant(Kind::WindowFrame, QStringLiteral("close_v_offset"), 53);
    theme.set_icon(Kind::WindowFrame, QStringLiteral("close"), QString::fromLatin1(AppStyle::WINDOW_CLOSE));
    theme.set_icon(Kind::WindowFrame, QStringLiteral("close_pressed"), QString::fromLatin1(AppStyle::WINDOW_CLOSE));
    // Same fill as the frame but no visible border, so the gold line is drawn only once, by the
    // frame.
    theme.set_box(Kind::DialogPanel, QStringLiteral("panel"), AppStyle::box(hex("0b2130"), Qt::transparent));
}

// One look for three kinds of button. The normal, hover and pressed boxes of check buttons are
// replaced later by theme_tracks_and_tabs; their font, text colours, focus and disabled boxes come
// from here.
void theme_buttons(UiTheme &theme) {
    for (Kind kind : {Kind::PushButton, Kind::OptionPicker, Kind::CheckButton}) {
        theme.set_font(kind, QString::fromLatin1(AppStyle::FONT), 24);
        theme.set_color(kind, QStringLiteral("font_color"), hex("e9e7dc"));
        theme.set_color(kind, QStringLiteral("font_disabled_color"), hex("6c8290"));
        theme.set_color(kind, QStringLiteral("font_hover_color"), AppStyle::GOLD);
        theme.set_color(kind, QStringLiteral("font_pressed_color"), AppStyle::GOLD);
        theme.set_box(kind, QStringLiteral("normal"), AppStyle::box(hex("102735"), hex("3b5360")));
        theme.set_box(kind, QStringLiteral("hover"), AppStyle::box(hex("193543"), AppStyle::GOLD));
        theme.set_box(kind, QStringLiteral("pressed"), AppStyle::box(hex("091c28"), AppStyle::GOLD));
        // The fill is transparent, so the focus box adds an outline without a background of its
        // own.
        theme.set_box(kind, QStringLiteral("focus"), AppStyle::box(Qt::transparent, AppStyle::GOLD));
        theme.set_box(kind, QStringLiteral("disabled"), AppStyle::box(hex("0b1c27"), hex("233c49")));
    }
}

void theme_fields_and_menus(UiTheme &theme) {
    theme.set_box(Kind::LineEdit, QStringLiteral("normal"), AppStyle::box(hex("0a1c28"), hex("3b5360")));
    theme.set_box(Kind::LineEdit, QStringLiteral("focus"), AppStyle::box(hex("112b39"), AppStyle::GOLD));
    // Keeps the fill of the normal field and only dims the border.
    theme.set_box(Kind::LineEdit, QStringLiteral("read_only"), AppStyle::box(hex("0a1c28"), hex("2a414b")));
    theme.set_color(Kind::LineEdit, QStringLiteral("font_color"), hex("f0f2ee"));
    theme.set_color(Kind::LineEdit, QStringLiteral("font_placeholder_color"), hex("879fae"));
    theme.set_color(Kind::LineEdit, QStringLiteral("caret_color"), AppStyle::GOLD);
    theme.set_color(Kind::LineEdit, QStringLiteral("selection_color"), hex("3f6376"));
    theme.set_box(Kind::PopupMenu, QStringLiteral("panel"), AppStyle::box(hex("0d2330"), AppStyle::GOLD));
    theme.set_color(Kind::PopupMenu, QStringLiteral("font_color"), hex("e9e7dc"));
    theme.set_font(Kind::PopupMenu, QString::fromLatin1(AppStyle::FONT), 24);
    theme.set_constant(Kind::PopupMenu, QStringLiteral("v_separation"), 14);
    theme.set_color(Kind::Label, QStringLiteral("font_color"), hex("cddce1"));
}

void theme_tracks_and_tabs(UiTheme &theme) {
    theme.set_box(Kind::Slider, QStringLiteral("slider"), AppStyle::track(hex("233c4b")));
    theme.set_box(Kind::Slider, QStringLiteral("grabber_area"), AppStyle::track(AppStyle::GOLD));
    theme.set_box(Kind::Slider, QStringLiteral("grabber_area_highlight"), AppStyle::track(hex("f4dbab")));
    theme.set_icon(Kind::Slider, QStringLiteral("grabber"), QString::fromLatin1(AppStyle::SLIDER_KNOB));
    theme.set_icon(Kind::Slider, QStringLiteral("grabber_highlight"), QString::fromLatin1(AppStyle::SLIDER_KNOB));
    // Check buttons: a quieter resting look than push buttons; focus and disabled stay.
    for (const char *state : {"normal", "hover", "pressed"}) {
        // Has to run after theme_buttons, which would otherwise overwrite these boxes. All three
        // states get the same box, so on hover and press a check button changes only its text
        // colour, to the gold set there.
        theme.set_box(Kind::CheckButton, QString::fromLatin1(state), AppStyle::box(hex("0d2432"), hex("294450")));
    }
    theme.set_font(Kind::TabBar, QString::fromLatin1(AppStyle::FONT), 23);
    theme.set_color(Kind::TabBar, QStringLiteral("font_selected_color"), AppStyle::GOLD);
    theme.set_color(Kind::TabBar, QStringLiteral("font_unselected_color"), hex("93adbd"));
    theme.set_box(Kind::TabBar, QStringLiteral("tab_selected"), AppStyle::box(hex("193442"), AppStyle::GOLD));
    theme.set_box(Kind::TabBar, QStringLiteral("tab_unselected"), AppStyle::box(hex("0a1c29"), hex("294450")));
    theme.set_box(Kind::TabBar, QStringLiteral("tab_hovered"), AppStyle::box(hex("1b3546"), AppStyle::GOLD));
    theme.set_box(Kind::TabPanel, QStringLiteral("panel"), AppStyle::box(hex("0b202e"), hex("294450")));
    QColor grab = AppStyle::GOLD;
    // Darkens the gold to 65 percent per channel and keeps its alpha: a channel of 200 becomes
    // 130. Hover and press use the same colour, so the grabber does not react to the pointer.
    grab.setRgbF(grab.redF() * 0.65f, grab.greenF() * 0.65f, grab.blueF() * 0.65f, grab.alphaF());
    const std::pair<const char *, QColor> bars[] = {{"scroll", hex("102735")},
                                                    {"grabber", grab},
                                                    {"grabber_highlight", grab},
                                                    {"grabber_pressed", grab}};
    for (const auto &[state, color] : bars) {
        BoxStyle bar = AppStyle::track(color);
        // track() leaves the side margins at zero; a scroll bar gets 3 on each side as well, so
        // that it has padding in both directions.
        bar.content_margins.setLeft(3);
        bar.content_margins.setRight(3);
        theme.set_box(Kind::ScrollBar, QString::fromLatin1(state), bar);
    }
}

}  // namespace

// The common frame: two opposite corners are rounded by 10 and the other two by 2. It is returned
// by value, so callers can change a border or margin, as primary and theme_window do, without
// affecting other boxes.
BoxStyle AppStyle::box(const QColor &fill, const QColor &border) {
    BoxStyle box;
    box.fill = fill;
    box.border = border;
    box.set_border_width_all(1);
    box.radius_top_left = 10;
    box.radius_bottom_right = 10;
    box.radius_top_right = 2;
    box.radius_bottom_left = 2;
    box.shadow_color = hex("02091366");
    box.shadow_size = 5;
    box.shadow_offset = QPoint(0, 3);
    box.content_margins = QMargins(16, 10, 16, 10);
    return box;
}

void AppStyle::interactive(QAbstractButton *button) {
    TapFeedback::attach(button);
}

// Does nothing for a null button. The look covers the normal, hover and pressed states; disabled
// and focus get no entry here.
void AppStyle::primary(QAbstractButton *button) {
    if (button == nullptr) {
        return;
    }
    interactive(button);
    WidgetLook::Button look;
    BoxStyle normal = box(GOLD, hex("f4dbab"));
    // Only the resting box has the thick lower edge. Hover and pressed keep the border of 1 from
    // box(), so the edge disappears when the button is touched.
    normal.border_width.setBottom(4);
    look.boxes.insert(QStringLiteral("normal"), normal);
    look.boxes.insert(QStringLiteral("hover"), box(hex("f4dbab"), hex("fff0ce")));
    look.boxes.insert(QStringLiteral("pressed"), box(hex("b89863"), GOLD));
    for (const char *state : {"normal", "hover", "pressed"}) {
        look.text.insert(QString::fromLatin1(state), hex("101c28"));
    }
    WidgetLook::set_button(button, look);
}

// Call it after the message box has received its buttons: it goes through those present at the
// time, and buttons added later keep their own text and size. A null view is ignored.
void AppStyle::dialog(QMessageBox *view, const QString &confirm, const QString &cancel, bool compact_close) {
    if (view == nullptr) {
        return;
    }
    dialog_theme(compact_close)->apply(view);
    view->setWindowModality(Qt::ApplicationModal);
    view->setModal(true);
    // Qt's own object name for the label that holds the message text. The label is looked up by
    // name, so the result is checked before use.
    if (auto *label = view->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        label->setWordWrap(true);
        WidgetLook::set_text(label, QColor(), 20);
    }
    QAbstractButton *ok = nullptr;
    QAbstractButton *no = nullptr;
    // The first match for each side wins and further buttons are left as they are. With Yes, No
    // and Cancel, both No and Cancel count as refusing, so the order of buttons() decides which of
    // them receives the `cancel` text.
    for (QAbstractButton *button : view->buttons()) {
        const QMessageBox::ButtonRole role = view->buttonRole(button);
        if (ok == nullptr && (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole)) {
            ok = button;
        } else if (no == nullptr && (role == QMessageBox::RejectRole || role == QMessageBox::NoRole)) {
            no = button;
        }
    }
    // There is always a confirming button to style: if none was found, Ok is added. A missing
    // refusing button is not added, and the `cancel` text then goes unused.
    if (ok == nullptr) {
        ok = view->addButton(QMessageBox::Ok);
    }
    // Set after the button has been created or found, so it replaces the standard caption.
    ok->setText(confirm);
    ok->setMinimumSize(160, 48);
    primary(ok);
    if (no != nullptr) {
        no->setText(cancel);
        no->setMinimumSize(160, 48);
    }
}

// Builds a full new theme on each call, so the compact values change only the theme returned here
// and not one made earlier.
UiTheme *AppStyle::dialog_theme(bool compact_close) {
    UiTheme *theme = make_theme();
    if (compact_close) {
        theme->set_constant(Kind::WindowFrame, QStringLiteral("title_height"), 64);
        theme->set_constant(Kind::WindowFrame, QStringLiteral("close_h_offset"), 64);
        theme->set_constant(Kind::WindowFrame, QStringLiteral("close_v_offset"), 60);
        theme->set_icon(Kind::WindowFrame, QStringLiteral("close"), QString::fromLatin1(COMPACT_CLOSE));
        theme->set_icon(Kind::WindowFrame, QStringLiteral("close_pressed"), QString::fromLatin1(COMPACT_CLOSE));
    }
    return theme;
}

// The height comes from the margins: a thickness of 4 gives 4 above and 4 below, so 8 in all, and
// a radius of 4 then makes the ends half circles.
BoxStyle AppStyle::track(const QColor &color, int thickness) {
    BoxStyle box;
    box.fill = color;
    box.set_radius_all(thickness);
    box.content_margins = QMargins(0, thickness, 0, thickness);
    return box;
}

QWidget *AppStyle::brand(QWidget *parent, int width) {
    auto *plate = new QWidget;
    plate->setObjectName(QStringLiteral("BrandPlate"));
    BoxStyle look = box(hex("f5f7fb"), Qt::transparent);
    // Changed before the look is handed to the panel and used again for the layout, so that the
    // drawn plate and the logo's position agree.
    look.content_margins = QMargins(6, 5, 6, 5);
    WidgetLook::set_panel(plate, look);
    auto *row = new QHBoxLayout(plate);
    row->setContentsMargins(look.content_margins);
    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("BrandLogo"));
    // Multiplies before dividing so that whole-number rounding comes last: with a ratio of 1 to 4,
    // a width of 160 gives 40, while 1 / 4 taken first would give 0.
    const QSize size(width, width * BRAND_ASPECT_HEIGHT / BRAND_ASPECT_WIDTH);
    logo->setMinimumSize(size);
    logo->setAlignment(Qt::AlignCenter);
    // The image is requested at the label's minimum size, so the pixmap and the space reserved for
    // it match.
    logo->setPixmap(QPixmap::fromImage(PackagedImage::load(QString::fromLatin1(BRAND_LOGO), size)));
    // The layout belongs to the plate, so adding the logo also makes the plate its parent, and the
    // logo is deleted with it.
    row->addWidget(logo, 0, Qt::AlignCenter);
    UiTree::ignore_pointer(plate);
    UiTree::ignore_pointer(logo);
    // The plate is created without a parent and attached only when complete.
    UiTree::add(parent, plate, Qt::AlignVCenter);
    return plate;
}

// Returns a newly allocated theme on every call. theme_tracks_and_tabs must stay after
// theme_buttons because it replaces part of the check button look.
UiTheme *AppStyle::make_theme() {
    auto *theme = new UiTheme;
    theme->set_font(Kind::All, QString(), 18);
    theme_window(*theme);
    theme_buttons(*theme);
    theme_fields_and_menus(*theme);
    theme_tracks_and_tabs(*theme);
    return theme;
}

}  // namespace kovrat
