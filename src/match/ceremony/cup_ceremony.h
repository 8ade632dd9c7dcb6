#pragma once

#include "core/sim/vec2.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QVector3D>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QLabel;

namespace kovrat {

class Camera3D;
class MatchSimulation;
class Node3D;
class RemoteMarket;
class ShaderMaterial;
class Stadium;
class TextLabel3D;
class Viewport3D;
class ViewportWidget;
class VoiceBackend;

// The 12-second opening show of a weekly-cup match, in place of the lineup page: the match's stadium seen from
// above in a world of its own, a large cup flag on the pitch ringed by coloured discs, both teams marching in
// from the sides to a lineup, four captioned camera shots with short fades between them, and the ceremony
// music. It runs on the monotonic clock from the server's remaining time, so a late joiner sees the rest of it
// in step with the others (and hears the music from the same second).
class CupCeremony : public QWidget {
    Q_OBJECT

public:
    static inline const std::array<QColor, 2> TEAM_COLORS{QColor(0xec, 0x52, 0x6d), QColor(0x54, 0xb7, 0xec)};
    static inline const std::array<QColor, 6> CEREMONY_COLORS{
        QColor(0xf5, 0xcc, 0x6e), QColor(0x57, 0xd2, 0xc2), QColor(0xab, 0x86, 0xec),
        QColor(0xfb, 0x79, 0x6e), QColor(0x6b, 0xa9, 0xef), QColor(0xf0, 0xa8, 0xca)};
    static constexpr double FIELD_OF_VIEW = 53.0;
    static constexpr const char *MUSIC = "assets/audio/cup-ceremony.wav";
    static constexpr const char *FLAG_ART = "assets/ui/cup-flag.svg";
    static constexpr const char *FLAG_SHADER = "assets/ui/cup-flag";

    // One camera shot: where the camera is at this moment, what it looks at, and the caption.
    struct Shot {
        int index = 1;
        QVector3D camera;
        QVector3D target;
        QString caption;
    };
    // One marching disc.
    struct Marcher {
        QString name;
        QString skin;
        qint64 team = 0;
        QVector3D start;
        QVector3D lineup;
    };

    // Dresses the stadium and the marchers from `market` (which must outlive it).
    explicit CupCeremony(const RemoteMarket &market, QWidget *parent = nullptr);
    ~CupCeremony() override;

    QString room_id;
    qint64 started_at_ms = 0;
    double duration = 0.0;
    Camera3D *camera = nullptr;
    Viewport3D *world = nullptr;
    Stadium *stadium = nullptr;
    Vec2 pitch_size;
    std::shared_ptr<ShaderMaterial> flag;
    std::vector<Node3D *> players;
    std::vector<TextLabel3D *> player_names;
    std::vector<QVector3D> starting_points;
    std::vector<QVector3D> lineup_points;
    QLabel *caption = nullptr;
    QWidget *fade = nullptr;
    double fade_alpha_shown = 1.0;
    // The mixer that plays the ceremony music (none: silent); `music_voice` is its voice, -1 when none plays.
    VoiceBackend *music_backend = nullptr;
    int music_voice = -1;
    // The world renders at 1/render_shrink of the widget's size in each direction; the owner sets 2 on the
    // phone before configure().
    int render_shrink = 1;

    void configure(const QVariantMap &view, double music_volume = 0.0);
    // One frame on the monotonic clock; false once the ceremony has ended (the last frame stays).
    bool update_frame();

    // The timeline, as pure functions of the ceremony's elapsed seconds.
    static Shot shot_at(double elapsed, double duration);
    static double fade_alpha(double elapsed);
    static double march(double elapsed);
    static double facing_turn(double elapsed);
    // Seconds into the music at which a ceremony with `remaining_ms` left starts.
    static double music_start(double duration, qint64 remaining_ms);
    // Monotonic ms of the ceremony's second 0.
    static qint64 start_of(qint64 now_ms, qint64 ceremony_ms, qint64 remaining_ms);
    static double lane(Vec2 field);
    // The teams' marchers in the view's member order (spectators and other teams left out).
    static std::vector<Marcher> lineup(const RemoteMarket &market, const QVariant &members, Vec2 field);
    // A name tag: cleaned, "Oyuncu" when empty, the first 10 characters and "…" when longer than 11.
    static QString tag_text(const QVariant &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build_world(const QVariantMap &view);
    void _build_flag();
    void _build_lineup(const QVariantMap &view);
    void _build_titles(const QVariantMap &view);
    void _start_music(double music_volume, qint64 remaining_ms);
    Node3D *_disk(Node3D *parent, const QVector3D &at, double radius, const QColor &color, const QString &skin = {});

    std::unique_ptr<Viewport3D> root;
    std::unique_ptr<MatchSimulation> description;
    ViewportWidget *view_widget = nullptr;
    QLabel *top_bar = nullptr;
    QLabel *bottom_bar = nullptr;
    int frame_id = 0;
    bool running = false;
    const RemoteMarket &_market;
};

}  // namespace kovrat
