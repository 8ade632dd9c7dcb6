#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace kovrat {

class RemoteMarket;
class SkinPreview;

// The small portrait card of one player before a match: the player's framed portrait or disc art, name, team
// and readiness, on the boutique plate. The match intro shows one per member; the queue lobby shows the local
// player's as a banner. Pages find its parts by node name ("RosterColumn", "RosterDisk", "RosterName",
// "RosterTeam", "RosterStatus"). The name comes from other players: it passes the display-name cleaner and is
// shown as plain text.
class MatchPlayerCard : public QFrame {
    Q_OBJECT

public:
    static inline const QColor RED_SIDE{0xee, 0x6e, 0x7b};
    static inline const QColor BLUE_SIDE{0x6b, 0xc8, 0xfa};
    static inline const QColor OTHERS_READY{0x83, 0xe1, 0xdc};
    static constexpr const char *BACKGROUND_ART = "assets/ui/boutique/player-card.svg";
    static constexpr int NAME_CHARS = 24;

    // Draws the disc skins from `market` (which must outlive it).
    explicit MatchPlayerCard(const RemoteMarket &market, QWidget *parent = nullptr);

    void configure(const QString &player_name, const QString &skin, qint64 team, bool local = false,
                   const QString &frame = QString());
    void set_compact(bool dense = false);

    static QColor side_color(qint64 team);
    // The name as shown: cleaned (blanks trimmed, line breaks and controls out) and cut to 24 characters.
    static QString shown_name(const QString &value);

    SkinPreview *preview() const { return disk; }
    QLabel *name_label() const { return name; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build_preview(const QString &skin, const QString &frame);
    void _elide_name();

    QVBoxLayout *column = nullptr;
    QWidget *accent = nullptr;
    SkinPreview *disk = nullptr;
    QLabel *name = nullptr;
    QLabel *team_label = nullptr;
    QLabel *status = nullptr;
    QString full_name;
    QColor side;
    bool local_player = false;
    QImage art;
    const RemoteMarket &_market;
};

}  // namespace kovrat
