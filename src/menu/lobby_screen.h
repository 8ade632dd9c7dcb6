#pragma once

#include "kit/ui/room_screen.h"

#include <QMap>
#include <QStringList>

class QPushButton;

namespace kovrat {

// The page layout of a private room's lobby: the page shell with a rail of five tabs beside the scrolling
// body, each tab showing one section column that the controller fills (teams, looks, chat, voice, room). It
// holds no room logic; every rebuild opens on the first tab.
class LobbyScreen : public RoomScreen {
    Q_OBJECT

public:
    static inline const QStringList TABS{QStringLiteral("Takımlar"), QStringLiteral("Görünüm"), QStringLiteral("Sohbet"),
                                         QStringLiteral("Ses"), QStringLiteral("Oda")};
    static constexpr int COMPACT_BELOW_WIDTH = 1120;
    static constexpr int COMPACT_BELOW_HEIGHT = 620;

    explicit LobbyScreen(QWidget *parent = nullptr);

    QMap<QString, QWidget *> sections;
    QMap<QString, QPushButton *> tabs;
    QString active_tab = TABS.first();
    QWidget *navigation = nullptr;
    QWidget *workspace = nullptr;

    void configure(const QString &title, const QString &subtitle, std::function<void()> back) override;
    void select_tab(const QString &key);
    void adapt_navigation();
    bool compact() const;
    static bool compact_at(QSize size);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

}  // namespace kovrat
