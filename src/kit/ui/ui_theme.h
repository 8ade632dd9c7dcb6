#pragma once

#include "kit/ui/box_style.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>

class QWidget;

namespace kovrat {

// A theme: per kind of control, its boxes per state, colours, constants, font and icons, written into one Qt
// style sheet for the subtree it is applied to. A theme is a new object per call of the kit's make_theme and
// belongs to the widget it was applied to, so two dialogs never share one. Entries that Qt draws itself
// (window title bars of the system) are kept for the widgets that read them but have no style sheet form.
class UiTheme : public QObject {
    Q_OBJECT

public:
    enum class Kind {
        All, WindowFrame, DialogPanel, PushButton, OptionPicker, MenuButton, CheckButton, LineEdit, PopupMenu,
        Label, Slider, TabBar, TabPanel, ScrollBar
    };

    explicit UiTheme(QObject *parent = nullptr);

    void set_box(Kind kind, const QString &state, const BoxStyle &box);
    BoxStyle box(Kind kind, const QString &state) const;
    bool has_box(Kind kind, const QString &state) const;
    void set_color(Kind kind, const QString &name, const QColor &color);
    QColor color(Kind kind, const QString &name) const;
    void set_constant(Kind kind, const QString &name, int value);
    int constant(Kind kind, const QString &name, int fallback = 0) const;
    // A packaged font file ("" for the application's default family) at a pixel size.
    void set_font(Kind kind, const QString &path, int pixel_size);
    int font_size(Kind kind) const;
    QString font_path(Kind kind) const;
    void set_icon(Kind kind, const QString &name, const QString &path);
    QString icon(Kind kind, const QString &name) const;

    QString style_sheet() const;
    // Takes `target` as owner and styles its subtree; a theme applied earlier to it is replaced and freed.
    void apply(QWidget *target);
    // The theme applied to `widget` or its nearest ancestor that has one.
    static UiTheme *of(const QWidget *widget);
    // The theme applied to exactly this widget.
    static UiTheme *own(const QWidget *widget);

private:
    static QString _key(Kind kind, const QString &name);

    QHash<QString, BoxStyle> boxes;
    QHash<QString, QColor> colors;
    QHash<QString, int> constants;
    QHash<QString, QString> font_paths;
    QHash<QString, int> font_sizes;
    QHash<QString, QString> icons;
};

}  // namespace kovrat
