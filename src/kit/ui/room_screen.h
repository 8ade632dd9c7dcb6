#pragma once

#include "kit/ui/room_field_preview.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kovrat {

class SafeMargin;
class TouchScroll;

// The full-screen page frame of the menus: a backdrop, a safe-area margin of 24, a header (back button,
// brand line, title, optional match-format badge, the maker's logo), an optional subtitle, the scrolling
// body `page`, the `status` line and the `footer` row for the page's buttons. Its static builders (text,
// section, fold-out, pitch preview) serve every page.
//
// Node structure under the SafeMargin, in order: the shell column "RoomShell" holding "RoomHeader", the
// subtitle, a divider, "RoomBodyScroll" (a TouchScroll whose only child is `page`), `status` and `footer`
// ("RoomActions"). Derived pages may move RoomBodyScroll within the shell; `page` stays its child.
class RoomScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QColor MUTED{0xa6, 0xbc, 0xc4};
    static inline const QColor TEXT_COLOR{0xde, 0xeb, 0xf2};
    static inline const QColor SECTION_ACCENT{0x38, 0x50, 0x5c};
    static constexpr const char *STADIUM_ART = "assets/ui/boutique/match-arena-v1.svg";
    static inline const QString BACK_CAPTION = QStringLiteral("‹  GERİ");
    static constexpr int DISPLAY_FONT_FROM = 24;

    explicit RoomScreen(QWidget *parent = nullptr);

    // Set before configure: the match look (arena artwork backdrop, short brand line).
    bool match_presentation = false;

    QWidget *page = nullptr;    // vertical box, spacing 14
    QWidget *footer = nullptr;  // horizontal box "RoomActions", spacing 12
    QLabel *status = nullptr;
    QLabel *heading = nullptr;
    QWidget *header = nullptr;  // horizontal box, spacing 18
    QLabel *format_label = nullptr;
    QLabel *subtitle_label = nullptr;
    SafeMargin *margin = nullptr;
    TouchScroll *body_scroll = nullptr;
    QWidget *shell = nullptr;

    virtual void configure(const QString &title, const QString &subtitle, std::function<void()> back);
    // The "NvN" badge in the header, made on the first call.
    void set_match_format(int team_size);

    static QLabel *text(const QString &value, QWidget *parent, int font_size = 18, const QColor &color = TEXT_COLOR);
    static QWidget *section(QWidget *parent, const QString &title, const QColor &accent = SECTION_ACCENT);
    static QWidget *foldout(QWidget *parent, const QString &title);
    static RoomFieldPreview *field_preview(const RemoteMarket &market, QWidget *parent,
                                           RoomFieldPreview::Dimensions dimensions, RoomFieldPreview::Text arena = {},
                                           RoomFieldPreview::Text gameplay = {},
                                           RoomFieldPreview::Number goal_width = {});
    static double preview_goal_width(const QString &mode);
    // The closed outline of a rectangle with rounded corners: 9 points per corner from top-right clockwise,
    // the first point repeated at the end (37 points).
    static QList<QPointF> pitch_edge(const QRectF &field, double radius);

private:
    void _build_backdrop();
    void _build_header(const QString &title, std::function<void()> back);
    void _build_body(const QString &subtitle);
};

}  // namespace kovrat
