#pragma once

#include "kit/ui/room_screen.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace kovrat {

class RemoteMarket;
class TouchScroll;

// The own-profile page's shell: a header (back, heading, "PROFİLİ DÜZENLE  ›", brand mark), a rail of five
// tabs, the scrolling body `page` the controller fills, the status line and the footer "ProfileActions". It
// draws the overview tab itself from a ProfileOverview record and offers the tile and match-row builders the
// other tabs use. It never calls a service: the player's intent leaves through the three signals.
class ProfileScreen : public RoomScreen {
    Q_OBJECT

public:
    // Rail tabs in order, with their labels; the headings select_tab sets.
    static const QStringList TAB_IDS;
    static const QStringList TAB_LABELS;
    static QString heading_for(const QString &tab);
    static inline const QColor WIN_COLOR{0x80, 0xdc, 0xc2};
    static inline const QColor LOSS_COLOR{0xee, 0xa3, 0xa9};
    static inline const QColor DRAW_COLOR{0xa9, 0xbd, 0xc7};

    explicit ProfileScreen(const RemoteMarket &market, QWidget *parent = nullptr);

    // Tab id to its rail button.
    QMap<QString, QPushButton *> navigation;
    QPushButton *edit_button = nullptr;
    QString selected;

    // Title and subtitle are ignored: the heading starts as "OYUNCU PROFİLİ".
    void configure(const QString &title, const QString &subtitle, std::function<void()> back) override;
    void select_tab(const QString &id);
    // The body's column (page's layout).
    QVBoxLayout *body() const;
    void overview(const QVariantMap &model);

    static QPushButton *action(const QString &value, std::function<void()> callback, QBoxLayout *parent);
    static QVBoxLayout *tile(QBoxLayout *parent);
    static QWidget *match_row(QBoxLayout *parent, const QVariantMap &entry);
    static QColor outcome_color(const QString &outcome);

signals:
    void tab_requested(const QString &id);
    void edit_requested();
    void name_edit_requested();

private:
    void _build_header(std::function<void()> back);
    void _build_rail();
    void _build_body();
    QWidget *_hero(const QVariantMap &model);
    QWidget *_details(const QVariantMap &model);

    const RemoteMarket &market;
};

}  // namespace kovrat
