/*
 * Checks the kit's styling in three ways: the boxes and text colours recorded on a widget, the
 * values held by a theme, and the picture Qt paints. Expected colours are written as hex text and
 * go through hex(); sampled pixels are compared with near(), which allows a small difference. The
 * tests share one piece of state, the global flag UiMotion::reduced, which decides whether tints
 * and fades run as animations or land at once. Where a result depends on posted events, such as a
 * layout, the test runs processEvents before it looks.
 */
#include "core/catalog/color_hex.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/currency_ui.h"
#include "kit/ui/surface_effect.h"
#include "kit/ui/tap_feedback.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_theme.h"
#include "kit/ui/widget_look.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Takes the digits without a leading "#", six or eight of them.
QColor hex(const char *text) {
    return ColorHex::color(QString::fromLatin1(text));
}

// Channels within `tolerance` (antialiasing and premultiplication round a little).
bool near(const QColor &a, const QColor &b, int tolerance = 3) {
    // The limit is inclusive: with the default 3, a channel of 100 matches 103 but not 104. Alpha
    // is not compared, so a check that depends on transparency has to test alpha() itself.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Resets the global motion flag around every test.
class StyleTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, so a test may finish with the flag set to
    // true without changing how the next one animates.
    void TearDown() override { UiMotion::reduced = false; }
};

// One row of the table below: a box already built by its factory, and the values it must hold. The
// margins are in Qt's order of left, top, right, bottom, which differs from the corner order of
// the radii.
struct BoxCase {
    const char *name;
    BoxStyle box;
    QColor fill;
    QColor border;
    QMargins border_width;
    int radii[4];  // top-left, top-right, bottom-right, bottom-left
    QMargins content;
    bool shadow;
};

TEST_F(StyleTest, FactoriesGiveTheirBoxes) {
    // A track uses its radius as top and bottom content margin too: 3 by default gives {0, 3, 0,
    // 3}, and 6 gives {0, 6, 0, 6}. An empty track is thus still twice its radius high, enough
    // room for the round corners.
    const BoxCase cases[] = {
        {"app box", AppStyle::box(hex("102735"), hex("3b5360")), hex("102735"), hex("3b5360"), {1, 1, 1, 1},
         {10, 2, 10, 2}, {16, 10, 16, 10}, true},
        {"track", AppStyle::track(hex("233c4b")), hex("233c4b"), Qt::transparent, {0, 0, 0, 0}, {3, 3, 3, 3},
         {0, 3, 0, 3}, false},
        {"progress track", AppStyle::track(hex("233c4b"), 6), hex("233c4b"), Qt::transparent, {0, 0, 0, 0},
         {6, 6, 6, 6}, {0, 6, 0, 6}, false},
        {"plate", BoutiqueStyle::plate(), hex("0a1824e8"), hex("34434e"), {1, 1, 1, 1}, {0, 0, 0, 0},
         {14, 10, 14, 10}, false},
    };
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.box.fill, c.fill);
        EXPECT_EQ(c.box.border, c.border);
        EXPECT_EQ(c.box.border_width, c.border_width);
        EXPECT_EQ(c.box.radius_top_left, c.radii[0]);
        EXPECT_EQ(c.box.radius_top_right, c.radii[1]);
        EXPECT_EQ(c.box.radius_bottom_right, c.radii[2]);
        EXPECT_EQ(c.box.radius_bottom_left, c.radii[3]);
        EXPECT_EQ(c.box.content_margins, c.content);
        EXPECT_EQ(c.box.has_shadow(), c.shadow);
    }
    // The table only asks whether there is a shadow; its values are pinned here. A positive y
    // offset points down in Qt, so the shadow falls below the box.
    const BoxStyle shadowed = AppStyle::box(Qt::black, Qt::white);
    EXPECT_EQ(shadowed.shadow_color, hex("02091366"));
    EXPECT_EQ(shadowed.shadow_size, 5);
    EXPECT_EQ(shadowed.shadow_offset, QPoint(0, 3));
    // The flag chooses the picture: true gives PRIMARY_ART, false gives SECONDARY_ART. The content
    // margins are separate from the texture margins, so the label's room can change without moving
    // the lines that cut the picture.
    const BoxStyle nine = BoutiqueStyle::button_style(true);
    EXPECT_EQ(nine.texture, QString::fromLatin1(BoutiqueStyle::PRIMARY_ART));
    EXPECT_EQ(nine.texture_margins, QMargins(14, 14, 14, 14));
    EXPECT_EQ(nine.content_margins, QMargins(18, 10, 18, 10));
    EXPECT_EQ(BoutiqueStyle::button_style(false).texture, QString::fromLatin1(BoutiqueStyle::SECONDARY_ART));
}

// The primary button as it is drawn: gold face, 4 px bottom border in f4dbab, dark text colour, the box's
// shadow on its surface effect.
TEST_F(StyleTest, PrimaryButtonDrawsItsGoldBox) {
    QPushButton button(QStringLiteral("OYNA"));
    AppStyle::primary(&button);
    button.resize(200, 60);
    // grab() paints the button without showing it. The points below are widget coordinates, which
    // match image pixels only at a device pixel ratio of 1. Column 8 lies near the left edge,
    // clear of the centred label.
    const QImage shot = button.grab().toImage();
    EXPECT_TRUE(near(shot.pixelColor(8, 20), AppStyle::GOLD)) << shot.pixelColor(8, 20).name().toStdString();
    // The bottom border is 4 px high: rows 56 to 59 of a 60 px button, the fill above it.
    EXPECT_TRUE(near(shot.pixelColor(100, 59), hex("f4dbab"))) << shot.pixelColor(100, 59).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(100, 56), hex("f4dbab")));
    EXPECT_TRUE(near(shot.pixelColor(100, 54), AppStyle::GOLD));
    // The boxes of the other states are read from what was recorded on the button, so the test
    // need not hover or press it.
    const BoxStyle normal = BoxStyle::of(&button, QStringLiteral("normal"));
    EXPECT_EQ(normal.border_width, QMargins(1, 1, 1, 4));
    EXPECT_EQ(BoxStyle::of(&button, QStringLiteral("hover")).fill, hex("f4dbab"));
    EXPECT_EQ(BoxStyle::of(&button, QStringLiteral("pressed")).fill, hex("b89863"));
    // A property that was never set gives an invalid QColor here, which differs from the expected
    // one, so a misspelt name fails the check and does not pass unnoticed.
    EXPECT_EQ(button.property("kovrat_text_pressed").value<QColor>(), hex("101c28"));
    const SurfaceEffect *effect = SurfaceEffect::find(&button);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->shadow_size(), 5);
    EXPECT_EQ(effect->shadow_offset(), QPoint(0, 3));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(StyleTest, BoutiqueButtonStatesPerKind) {
    struct Case {
        const char *name;
        bool primary;
        bool quiet;
        bool normal_is_art;
        QColor text;
        QColor pressed_fill;
        QColor pressed_text;
    };
    // The last row shows how the two flags combine: quiet takes away only the art of the normal
    // box, while primary still decides the text colours and the pressed fill. "quiet primary"
    // therefore has the colours of "primary" and the normal box of "quiet".
    const Case cases[] = {
        {"primary", true, false, true, hex("14202a"), hex("9a8157"), hex("07111a")},
        {"secondary", false, false, true, BoutiqueStyle::TEXT, hex("07121c"), BoutiqueStyle::GOLD},
        {"quiet", false, true, false, BoutiqueStyle::TEXT, hex("07121c"), BoutiqueStyle::GOLD},
        {"quiet primary", true, true, false, hex("14202a"), hex("9a8157"), hex("07111a")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton button;
        BoutiqueStyle::apply(&button, c.primary, c.quiet);
        const BoxStyle normal = BoxStyle::of(&button, QStringLiteral("normal"));
        EXPECT_EQ(normal.is_texture(), c.normal_is_art);
        if (!c.normal_is_art) {
            // A quiet button still has a recorded normal box, but both its fill and its border are
            // fully transparent.
            EXPECT_EQ(normal.fill.alpha(), 0);
            EXPECT_EQ(normal.border.alpha(), 0);
        }
        EXPECT_EQ(button.property("kovrat_text_normal").value<QColor>(), c.text);
        EXPECT_EQ(BoxStyle::of(&button, QStringLiteral("pressed")).fill, c.pressed_fill);
        EXPECT_EQ(button.property("kovrat_text_pressed").value<QColor>(), c.pressed_text);
        // From here on the expected values are the same for the four kinds, so they are not in the
        // table.
        EXPECT_EQ(BoxStyle::of(&button, QStringLiteral("disabled")).fill, hex("101a23"));
        EXPECT_EQ(BoxStyle::of(&button, QStringLiteral("focus")).border, BoutiqueStyle::GOLD);
        EXPECT_EQ(button.property("kovrat_text_size").toInt(), 22);
        EXPECT_TRUE(TapFeedback::attached(&button));
    }
}

TEST_F(StyleTest, NavigationMarksTheSelectedButton) {
    QPushButton on;
    QPushButton off;
    BoutiqueStyle::navigation(&on, true);
    BoutiqueStyle::navigation(&off, false);
    // Selection shows in two ways, a left edge of 3 px where the other button has 1 px, and gold
    // in place of the muted colours.
    EXPECT_EQ(BoxStyle::of(&on).border_width.left(), 3);
    EXPECT_EQ(BoxStyle::of(&on).border, BoutiqueStyle::GOLD);
    EXPECT_EQ(on.property("kovrat_text_normal").value<QColor>(), BoutiqueStyle::GOLD);
    EXPECT_EQ(BoxStyle::of(&off).border_width.left(), 1);
    EXPECT_EQ(BoxStyle::of(&off).border, hex("334650"));
    EXPECT_EQ(off.property("kovrat_text_normal").value<QColor>(), BoutiqueStyle::MUTED);
    // An unselected button turns its text gold while held, the colour it has at rest once
    // selected.
    EXPECT_EQ(off.property("kovrat_text_pressed").value<QColor>(), BoutiqueStyle::GOLD);
}

TEST_F(StyleTest, InteractiveOnceTintsWhileHeldAndReleasesByMotionSetting) {
    QPushButton button;
    AppStyle::interactive(&button);
    // Called twice on purpose: a second TapFeedback on the same button would react to the same
    // press and start its own release. The helper is a child of the button, so it also goes away
    // with it.
    AppStyle::interactive(&button);
    EXPECT_EQ(button.findChildren<TapFeedback *>().size(), 1);
    button.resize(80, 40);
    button.show();
    auto *feedback = button.findChild<TapFeedback *>();

    // The signal is emitted directly, without a mouse event, so only the reaction to pressed() is
    // tested.
    emit button.pressed();
    EXPECT_EQ(SurfaceEffect::of(&button)->tint(), TapFeedback::PRESSED_TINT);
    emit button.released();
    // No event loop runs between the release and these checks, so the animation is caught at its
    // start. Its end value is white, the tint that leaves the button's colours as they are.
    ASSERT_NE(feedback->release_tween(), nullptr);
    EXPECT_EQ(feedback->release_tween()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(feedback->release_tween()->endValue().value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(feedback->release_tween()->duration(), 120);

    // With reduced motion the release must set white at once; an animation would still show the
    // pressed tint on the next check.
    UiMotion::reduced = true;
    emit button.pressed();
    emit button.released();
    EXPECT_EQ(SurfaceEffect::of(&button)->tint(), QColor(Qt::white));  // the same frame

    UiMotion::reduced = false;
    emit button.pressed();
    // The pointer leaves while the button is held, and no released() follows. The tint must clear
    // at once even with motion on, or the button would go on looking pressed. sendEvent delivers
    // before it returns, so the event can live on the stack.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(SurfaceEffect::of(&button)->tint(), QColor(Qt::white));
}

TEST_F(StyleTest, DialogStylesOkAndCancelWithAFreshTheme) {
    QMessageBox message(QMessageBox::Information, QStringLiteral("Bilgi"), QStringLiteral("Metin"));
    AppStyle::dialog(&message);
    // The box was created without naming a button, so the single one found here must be in place
    // by the time dialog() returns. The ASSERT guards first(), which needs a list that is not
    // empty.
    ASSERT_EQ(message.buttons().size(), 1);
    QAbstractButton *ok = message.buttons().first();
    EXPECT_EQ(ok->text(), QStringLiteral("TAMAM"));
    EXPECT_EQ(ok->minimumSize(), QSize(160, 48));
    EXPECT_EQ(BoxStyle::of(ok).fill, AppStyle::GOLD);
    EXPECT_TRUE(message.isModal());
    EXPECT_EQ(message.windowModality(), Qt::ApplicationModal);
    // This is the object name Qt itself gives to the text label inside a QMessageBox.
    auto *label = message.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(WidgetLook::text_size(label), 20);

    QMessageBox confirm(QMessageBox::Question, QStringLiteral("Soru"), QStringLiteral("Emin misin?"),
                        QMessageBox::Ok | QMessageBox::Cancel);
    AppStyle::dialog(&confirm, QStringLiteral("SİL"), QStringLiteral("GERİ"), true);
    EXPECT_EQ(confirm.button(QMessageBox::Ok)->text(), QStringLiteral("SİL"));
    EXPECT_EQ(confirm.button(QMessageBox::Cancel)->text(), QStringLiteral("GERİ"));
    EXPECT_EQ(confirm.button(QMessageBox::Cancel)->minimumSize(), QSize(160, 48));
    EXPECT_FALSE(BoxStyle::recorded(confirm.button(QMessageBox::Cancel)));  // keeps the theme's look

    // The two dialogs need different frame values, a title height of 58 and one of 64. With one
    // shared theme object the later call would change the dialog styled before it.
    UiTheme *first = UiTheme::own(&message);
    UiTheme *second = UiTheme::own(&confirm);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->constant(UiTheme::Kind::WindowFrame, QStringLiteral("title_height")), 58);
    EXPECT_EQ(second->constant(UiTheme::Kind::WindowFrame, QStringLiteral("title_height")), 64);
    EXPECT_EQ(second->constant(UiTheme::Kind::WindowFrame, QStringLiteral("close_h_offset")), 64);
    EXPECT_EQ(second->constant(UiTheme::Kind::WindowFrame, QStringLiteral("close_v_offset")), 60);
    EXPECT_EQ(second->icon(UiTheme::Kind::WindowFrame, QStringLiteral("close")),
              QString::fromLatin1(AppStyle::COMPACT_CLOSE));
}

// The themes as Qt draws them: a label's colour and a text field's box come from the theme of an ancestor.
TEST_F(StyleTest, ThemesStyleTheirSubtree) {
    QWidget root;
    auto *column = new QVBoxLayout(&root);
    auto *label = new QLabel(QStringLiteral("Etiket"));
    auto *field = new QLineEdit;
    column->addWidget(label);
    column->addWidget(field);
    AppStyle::make_theme()->apply(&root);
    root.resize(300, 120);
    root.show();
    // Qt applies a style sheet when a widget is polished. Forcing that here makes sure the palette
    // already holds the theme's colour when it is read.
    label->ensurePolished();
    EXPECT_TRUE(near(label->palette().color(QPalette::WindowText), hex("cddce1")));
    // A fixed size puts (100, 20) in the middle of the empty field and (100, 0) on its top border,
    // whatever the layout had given it.
    field->resize(200, 40);
    const QImage shot = field->grab().toImage();
    EXPECT_TRUE(near(shot.pixelColor(100, 20), hex("0a1c28"))) << shot.pixelColor(100, 20).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(100, 0), hex("3b5360"))) << shot.pixelColor(100, 0).name().toStdString();

    UiTheme *app = AppStyle::make_theme();
    UiTheme *boutique = BoutiqueStyle::make_theme();
    EXPECT_NE(app, boutique);
    // The same kind and state give a plain filled box in one theme and a picture in the other, so
    // the two cannot be mixed up unnoticed.
    EXPECT_FALSE(app->box(UiTheme::Kind::PushButton, QStringLiteral("normal")).is_texture());
    EXPECT_TRUE(boutique->box(UiTheme::Kind::PushButton, QStringLiteral("normal")).is_texture());
    EXPECT_EQ(boutique->font_size(UiTheme::Kind::PushButton), 22);
    EXPECT_EQ(boutique->color(UiTheme::Kind::OptionPicker, QStringLiteral("font_color")), BoutiqueStyle::TEXT);
    EXPECT_EQ(app->box(UiTheme::Kind::CheckButton, QStringLiteral("normal")).fill, hex("0d2432"));
    EXPECT_EQ(app->box(UiTheme::Kind::CheckButton, QStringLiteral("disabled")).fill, hex("0b1c27"));
    // These two themes were never applied to a widget, so the test deletes them itself.
    delete app;
    delete boutique;
}

// A multi-line text (a chat log, a document) in a themed subtree wears the text field's boxes and colours;
// without them Qt fills it with the platform's white base.
TEST_F(StyleTest, ThemesDressMultiLineTextAsTheirFields) {
    QWidget root;
    auto *column = new QVBoxLayout(&root);
    auto *log = new QPlainTextEdit;
    log->setReadOnly(true);
    log->setPlainText(QStringLiteral("Bora: merhaba"));
    auto *note = new QPlainTextEdit;
    column->addWidget(log);
    column->addWidget(note);
    AppStyle::make_theme()->apply(&root);
    root.resize(400, 300);
    root.show();
    // Read-only and editable text share the fill and differ only in the edge colour.
    const struct {
        QPlainTextEdit *area;
        const char *fill;
        const char *edge;
    } cases[] = {{log, "0a1c28", "2a414b"}, {note, "0a1c28", "3b5360"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edge);
        const QImage shot = c.area->grab().toImage();
        // Near the bottom right corner, 30 px and 12 px in from the edges: past the border and
        // away from the text, which starts at the top left.
        const QPoint inside(shot.width() - 30, shot.height() - 12);
        EXPECT_TRUE(near(shot.pixelColor(inside), hex(c.fill))) << shot.pixelColor(inside).name().toStdString();
        EXPECT_TRUE(near(shot.pixelColor(shot.width() / 2, 0), hex(c.edge)))
            << shot.pixelColor(shot.width() / 2, 0).name().toStdString();
    }
    log->ensurePolished();
    EXPECT_TRUE(near(log->palette().color(QPalette::Text), hex("f0f2ee")));
}

// A kit button laid out while disabled (its plate's margins) and enabled later (the wider nine-patch margins)
// measures itself again: its label is not cut.
TEST_F(StyleTest, AButtonEnabledAfterItsLayoutKeepsItsLabelWhole) {
    for (const bool primary : {true, false}) {
        SCOPED_TRACE(primary);
        QWidget row;
        auto *line = new QHBoxLayout(&row);
        // The stretch of 1 gives the spare width to the text field, so the button gets only what
        // it asks for. Without it, extra width could hide a button that measured itself wrongly.
        line->addWidget(new QLineEdit, 1);
        auto *button = new QPushButton(QStringLiteral("KODU KULLAN"));
        BoutiqueStyle::apply(button, primary);
        button->setEnabled(false);
        line->addWidget(button);
        row.resize(650, 80);
        row.show();
        // Lets the layout settle while the button is disabled; the second call below handles the
        // new layout that enabling asks for.
        QApplication::processEvents();
        button->setEnabled(true);
        QApplication::processEvents();
        const QMargins margins = BoxStyle::of(button).content_margins;
        // The width left for the text. If the button had been measured with margins of 14 a side
        // and now used 18, it would be 28 - 36 = 8 px short and the label would be cut.
        const int room = button->width() - margins.left() - margins.right();
        EXPECT_GE(room, QFontMetrics(button->font()).horizontalAdvance(button->text())) << button->width();
    }
}

// A text size laid over a kit button keeps its look (box and state colours) and does not pile up.
TEST_F(StyleTest, ATextSizeOverAButtonKeepsItsLook) {
    QPushButton button(QStringLiteral("120 Disk"));
    BoutiqueStyle::navigation(&button, true);
    // Kept from before the size is set: the new sheet must start with this text unchanged, and two
    // calls must leave a single size rule behind it.
    const QString look = button.styleSheet();
    WidgetLook::set_text_size(&button, 18);
    WidgetLook::set_text_size(&button, 18);
    EXPECT_TRUE(button.styleSheet().startsWith(look));
    EXPECT_EQ(button.styleSheet().count(QStringLiteral("font-size: 18px")), 1);
    button.resize(200, 48);
    button.show();
    button.ensurePolished();
    // QFontInfo tells the size of the font really in use, so a rule that is in the sheet but has
    // no effect would fail here.
    EXPECT_EQ(QFontInfo(button.font()).pixelSize(), 18);
    const QImage shot = button.grab().toImage();
    // Row 4 lies above the text, so the sample shows the box's fill; the tolerance is wider than
    // usual.
    EXPECT_TRUE(near(shot.pixelColor(100, 4), hex("17313b"), 12)) << shot.pixelColor(100, 4).name().toStdString();
}

TEST_F(StyleTest, MotionFlagTakesOnlyABool) {
    // QVariant would convert both 1 and "true" to true with toBool(), yet they must give false:
    // the type has to be bool, not just convertible to it.
    const std::pair<QVariant, bool> cases[] = {{QVariant(true), true},
                                               {QVariant(false), false},
                                               {QVariant(1), false},
                                               {QVariant(QStringLiteral("true")), false},
                                               {QVariant(), false}};
    for (const auto &[value, expected] : cases) {
        // Starts from the opposite value, so a call that left the flag alone would fail. It also
        // shows that a value of another type resets the flag to false and does not keep the old
        // setting.
        UiMotion::reduced = !expected;
        UiMotion::configure(value);
        EXPECT_EQ(UiMotion::reduced, expected) << value.toString().toStdString();
    }
}

// At rest (opacity 1, white tint, no shadow) the effect paints its widget straight through, unchanged; a
// tint still goes through the effect's own picture.
TEST_F(StyleTest, ASurfaceEffectAtRestPaintsItsWidgetUnchanged) {
    QWidget item;
    item.resize(60, 40);
    auto *child = new QWidget(&item);
    child->setGeometry(10, 10, 30, 20);
    child->setStyleSheet(QStringLiteral("background:#c04020;"));
    child->setAutoFillBackground(true);
    item.setStyleSheet(QStringLiteral("background:#102030;"));
    item.setAutoFillBackground(true);
    item.show();
    const auto picture = [&item] {
        QImage image(item.size(), QImage::Format_ARGB32_Premultiplied);
        // Gives the pixels a known start, since a new QImage is not initialised and the pictures
        // are compared exactly.
        image.fill(Qt::black);
        item.render(&image);
        return image;
    };
    const QImage plain = picture();
    // With reduced motion the fade ends at once at opacity 1, which leaves an effect in place but
    // at rest. The plain picture was taken before there was one.
    UiMotion::reduced = true;
    UiMotion::fade_in(&item, 0.24);
    ASSERT_TRUE(SurfaceEffect::find(&item));
    EXPECT_EQ(picture(), plain);
    // The counter-check: a grey tint must change the picture, which proves that the effect is
    // active and that the match above was not down to a missing one.
    SurfaceEffect::of(&item)->set_tint(QColor(0x80, 0x80, 0x80));
    EXPECT_NE(picture(), plain);
}

TEST_F(StyleTest, FadeInIsInstantUnderReducedMotion) {
    QWidget item;
    UiMotion::fade_in(&item, 0.24);
    // The fade starts from 0 at once, before any event loop runs, so the item does not flash at
    // full opacity first. The argument is in seconds: 0.24 becomes a duration of 240 ms.
    EXPECT_DOUBLE_EQ(SurfaceEffect::of(&item)->opacity(), 0.0);
    auto *fade = SurfaceEffect::of(&item)->findChild<QPropertyAnimation *>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 240);
    EXPECT_EQ(fade->endValue().toDouble(), 1.0);
    UiMotion::reduced = true;
    UiMotion::fade_in(&item, 0.24);
    EXPECT_DOUBLE_EQ(SurfaceEffect::of(&item)->opacity(), 1.0);
}

TEST_F(StyleTest, CurrencyPriceAndBadges) {
    EXPECT_EQ(CurrencyUI::price(0), QStringLiteral("0 Saflaştırılmış Disk"));
    // The number is written without a thousands separator.
    EXPECT_EQ(CurrencyUI::price(1250), QStringLiteral("1250 Saflaştırılmış Disk"));
    QWidget parent;
    auto *column = new QVBoxLayout(&parent);
    // badge() returns the amount label, not the row around it; the row is the label's parent and
    // is what gets added to the parent's layout. The amount starts as a dash, so an unset balance
    // does not read as 0.
    QLabel *soft = CurrencyUI::badge(&parent);
    // The arguments come back below as text size 18, an icon of 20 x 20 and the heart balance.
    QLabel *premium = CurrencyUI::badge(&parent, 18, 20, true);
    EXPECT_EQ(column->count(), 2);
    EXPECT_EQ(soft->text(), QStringLiteral("—"));
    EXPECT_EQ(soft->objectName(), QStringLiteral("Amount"));
    EXPECT_EQ(soft->parentWidget()->objectName(), QStringLiteral("PurifiedDiscBalance"));
    EXPECT_EQ(premium->parentWidget()->objectName(), QStringLiteral("HeartBalance"));
    EXPECT_EQ(premium->parentWidget()->toolTip(), QStringLiteral("Disk Kalbi"));
    EXPECT_EQ(WidgetLook::text_color(soft), AppStyle::GOLD);
    EXPECT_EQ(WidgetLook::text_size(premium), 18);
    auto *icon = premium->parentWidget()->findChild<QLabel *>(QStringLiteral("CurrencyIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(20, 20));
    EXPECT_FALSE(icon->pixmap().isNull());
    // A market tile finds the amount again by name under the row.
    EXPECT_EQ(soft->parentWidget()->findChild<QLabel *>(QStringLiteral("Amount")), soft);
}

TEST_F(StyleTest, BoutiqueBuildersAddToTheirParent) {
    QWidget parent;
    auto *column = new QVBoxLayout(&parent);
    // The markup in the text is deliberate: as plain text it is shown as typed, so a name
    // containing tags cannot change the label's look.
    QLabel *label = BoutiqueStyle::label(QStringLiteral("<b>ad</b>"), &parent, 22, BoutiqueStyle::GOLD);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // Clicks pass through the label to whatever lies under it.
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(WidgetLook::text_font_path(label), QString());  // the theme's font, not the display font
    QPushButton *icon = BoutiqueStyle::icon_button(&parent, QStringLiteral("refresh"), QStringLiteral("Yenile"));
    EXPECT_EQ(icon->size(), QSize(48, 48));
    EXPECT_EQ(icon->iconSize(), QSize(24, 24));
    EXPECT_FALSE(icon->icon().isNull());
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Yenile"));
    QWidget *rule = BoutiqueStyle::rule(&parent);
    EXPECT_EQ(BoxStyle::of(rule, QStringLiteral("panel")).fill, hex("52616b66"));
    EXPECT_EQ(column->count(), 3);

    QWidget page;
    // Created before the backdrop, which Qt would by default stack above it as the later child;
    // background() has to put its widget underneath.
    auto *child = new QWidget(&page);
    QWidget *art = BoutiqueStyle::background(&page);
    // The page is resized only after the backdrop was added and has no layout, so the backdrop
    // must follow the page's size by itself.
    page.resize(640, 360);
    page.show();
    EXPECT_EQ(art->objectName(), QStringLiteral("BoutiqueBackdrop"));
    EXPECT_EQ(art->geometry(), QRect(0, 0, 640, 360));
    // Stacked beneath the page's own child, which is drawn on top and keeps the pointer.
    EXPECT_LT(page.children().indexOf(art), page.children().indexOf(child));
    EXPECT_TRUE(art->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(StyleTest, BrandPlateKeepsTheLogoAspect) {
    QWidget row;
    new QHBoxLayout(&row);
    QWidget *plate = AppStyle::brand(&row, 110);
    auto *logo = plate->findChild<QLabel *>(QStringLiteral("BrandLogo"));
    ASSERT_NE(logo, nullptr);
    // The height follows from the width at a ratio of 876 to 158 in integer arithmetic: 110 * 158
    // / 876 = 17380 / 876 = 19.84, cut to 19. Multiplying first matters, as 158 / 876 alone would
    // be 0.
    EXPECT_EQ(logo->minimumSize(), QSize(110, 110 * 158 / 876));
    EXPECT_EQ(BoxStyle::of(plate, QStringLiteral("panel")).fill, hex("f5f7fb"));
    EXPECT_EQ(BoxStyle::of(plate, QStringLiteral("panel")).content_margins, QMargins(6, 5, 6, 5));
    EXPECT_FALSE(logo->pixmap().isNull());
}

}  // namespace
}  // namespace kovrat
