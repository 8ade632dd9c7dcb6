/*
 * Writes a style sheet for a single widget and notes the values used as dynamic properties on it,
 * where the text getters read them back. Each rule starts with selector(), which ties it to a
 * marker property, so it does not spread to the widget's children. set_panel(), set_button() and
 * set_text() replace the whole sheet, while set_text_size() adds to the one in place and therefore
 * has to come after them.
 */
#include "kit/ui/widget_look.h"

#include "engine/text/font_library.h"
#include "kit/ui/state_size_hint.h"
#include "kit/ui/surface_effect.h"

#include <QAbstractButton>
#include <QWidget>

namespace kovrat {
namespace {

constexpr const char *MARKER = "kovrat_look";

// An effect is created only when there is a shadow to draw. Without one, an existing effect has
// its shadow cleared, so that restyling a widget does not keep the old one.
void apply_shadow(QWidget *widget, const BoxStyle &box) {
    if (box.has_shadow()) {
        SurfaceEffect::of(widget)->set_shadow(box.shadow_color, box.shadow_size, box.shadow_offset);
    } else if (SurfaceEffect *effect = SurfaceEffect::find(widget)) {
        effect->set_shadow(Qt::transparent, 0, QPoint());
    }
}

QString font_declarations(const QString &font_path, int font_size) {
    QString out;
    if (!font_path.isEmpty()) {
        out += QStringLiteral("font-family: \"%1\"; ").arg(FontLibrary::family(font_path));
    }
    if (font_size > 0) {
        out += QStringLiteral("font-size: %1px; ").arg(font_size);
    }
    return out;
}

}  // namespace

// The first call numbers the widget and later calls reuse that number, so the first widget ever
// styled keeps *[kovrat_look="1"]. The marker is set before the caller installs the sheet, so the
// selector already matches then. The widget must not be null.
QString WidgetLook::selector(QWidget *widget) {
    static int next = 1;
    QVariant id = widget->property(MARKER);
    if (!id.isValid()) {
        id = next++;
        widget->setProperty(MARKER, id);
    }
    return QStringLiteral("*[%1=\"%2\"]").arg(QLatin1String(MARKER)).arg(id.toInt());
}

void WidgetLook::set_panel(QWidget *widget, const BoxStyle &box) {
    if (widget == nullptr) {
        return;
    }
    BoxStyle::record(widget, QStringLiteral("panel"), box);
    // Without this attribute Qt does not paint a style sheet background on custom QWidget
    // subclasses.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->setStyleSheet(selector(widget) + QStringLiteral(" { ") + box.sheet() + QStringLiteral(" }"));
    widget->setContentsMargins(0, 0, 0, 0);
    apply_shadow(widget, box);
}

// Builds one rule per state that has something to say: a look with a normal box and only a hover
// text colour gives two rules. The order of STATES decides which wins when several match.
void WidgetLook::set_button(QAbstractButton *button, const Button &look) {
    if (button == nullptr) {
        return;
    }
    const QString self = selector(button);
    static const std::pair<const char *, const char *> STATES[] = {
        {"normal", ""}, {"focus", ":focus"}, {"hover", ":hover"}, {"pressed", ":pressed"}, {"disabled", ":disabled"}};
    QString sheet;
    for (const auto &[state, pseudo] : STATES) {
        const QString name = QString::fromLatin1(state);
        QString body;
        // The font goes into the normal rule only, which matches in every state.
        if (name == QLatin1String("normal")) {
            body += font_declarations(look.font_path, look.font_size);
        }
        if (look.boxes.contains(name)) {
            const BoxStyle box = look.boxes.value(name);
            BoxStyle::record(button, name, box);
            body += name == QLatin1String("focus")
                        ? QStringLiteral("border-color: %1; ").arg(BoxStyle::css_color(box.border))
                        : box.sheet() + QLatin1Char(' ');
        }
        if (look.text.contains(name)) {
            body += QStringLiteral("color: %1;").arg(BoxStyle::css_color(look.text.value(name)));
            // Leaves the colour readable per state, for example as "kovrat_text_hover".
            button->setProperty((QStringLiteral("kovrat_text_") + name).toUtf8().constData(), look.text.value(name));
        }
        if (!body.isEmpty()) {
            sheet += self + QString::fromLatin1(pseudo) + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
        }
    }
    button->setStyleSheet(sheet);
    StateSizeHint::attach(button);
    button->setProperty("kovrat_text_size", look.font_size);
    button->setProperty("kovrat_font_path", look.font_path);
    // Only the normal box supplies the shadow, so it stays the same while the state changes.
    apply_shadow(button, look.boxes.value(QStringLiteral("normal")));
}

// An invalid colour, a size of 0 or less and an empty path each leave out their declaration,
// though the value is still recorded. `extra` comes last, so it overrides the declarations before
// it.
void WidgetLook::set_text(QWidget *widget, const QColor &color, int pixel_size, const QString &font_path,
                          const QString &extra) {
    if (widget == nullptr) {
        return;
    }
    widget->setProperty("kovrat_text_color", color);
    widget->setProperty("kovrat_text_size", pixel_size);
    widget->setProperty("kovrat_font_path", font_path);
    QString body = font_declarations(font_path, pixel_size);
    if (color.isValid()) {
        body += QStringLiteral("color: %1; ").arg(BoxStyle::css_color(color));
    }
    body += extra;
    widget->setStyleSheet(selector(widget) + QStringLiteral(" { ") + body + QStringLiteral(" }"));
}

void WidgetLook::set_text_size(QWidget *widget, int pixel_size) {
    if (widget == nullptr || pixel_size <= 0) {
        return;
    }
    // A later rule of the same selector wins, so the size added last holds in every state. A size set before
    // is taken out first: the sheet does not grow with every call.
    const QString rule = QStringLiteral("\n") + selector(widget) + QStringLiteral(" { font-size: %1px; }");
    QString sheet = widget->styleSheet();
    // A missing property reads as 0, meaning no size rule was added yet.
    const int previous = widget->property("kovrat_text_size_rule").toInt();
    if (previous > 0) {
        // The text must match the form of `rule` exactly. After sizes 20 and 24 only the rule for
        // 24 remains; if the sheet was replaced in between, there is nothing to remove and the
        // call has no effect.
        sheet.remove(QStringLiteral("\n") + selector(widget) + QStringLiteral(" { font-size: %1px; }").arg(previous));
    }
    widget->setStyleSheet(sheet + rule.arg(pixel_size));
    widget->setProperty("kovrat_text_size_rule", pixel_size);
    widget->setProperty("kovrat_text_size", pixel_size);
}

int WidgetLook::text_size(const QWidget *widget) {
    return widget == nullptr ? 0 : widget->property("kovrat_text_size").toInt();
}

// set_button() records its colours per state under other names, so a widget dressed only by it
// gives an invalid colour here.
QColor WidgetLook::text_color(const QWidget *widget) {
    return widget == nullptr ? QColor() : widget->property("kovrat_text_color").value<QColor>();
}

QString WidgetLook::text_font_path(const QWidget *widget) {
    return widget == nullptr ? QString() : widget->property("kovrat_font_path").toString();
}

}  // namespace kovrat
