/*
 * Plays the cup opening as a function of elapsed time. configure turns the server's remaining time
 * into a start on the monotonic clock, builds the world, flag, marchers and titles, starts the
 * music and registers a frame callback. Each update_frame then computes positions, camera, caption
 * and fade afresh from the elapsed seconds, so a dropped frame shifts nothing later. The marchers
 * live in parallel vectors that share one index. The owner sets music_backend and render_shrink
 * before configure, which reads both.
 */
#include "match/ceremony/cup_ceremony.h"

#include "core/base/display_name.h"
#include "core/base/monotonic_clock.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "engine/audio/audio_sample.h"
#include "engine/audio/voice_backend.h"
#include "engine/loop/frame_loop.h"
#include "engine/render/viewport_widget.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/text_label3d.h"
#include "engine/scene/texture.h"
#include "engine/scene/viewport3d.h"
#include "engine/text/font_library.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/disc_cosmetics.h"
#include "kit/ui/app_style.h"
#include "kit/ui/room_screen.h"
#include "kit/ui/widget_look.h"
#include "match/stadium/stadium.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

// The seconds at which the camera jumps. They equal the inner borders of the rows in shot_at and
// have to move with them, or the dip to dark would miss the jump.
constexpr double CUTS[] = {3.0, 6.0, 9.7};
const QColor BAR(0x04, 0x0b, 0x13);
const QColor MARKER(0xf7, 0xed, 0xce);
constexpr int TOP_BAR = 55;
constexpr int BOTTOM_BAR = 58;

// Eases from 0 to 1 with no speed at either end and holds outside the range: a quarter of the way
// gives 0.156, halfway 0.5. The two bounds must differ, since their distance is the divisor.
double smoothstep(double from, double to, double x) {
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

QVector3D lerp(const QVector3D &a, const QVector3D &b, double t) { return a + (b - a) * float(t); }

// Takes away the share f of each channel, so 0.32 keeps 68 percent. The result is opaque whatever
// the input's alpha.
QColor darkened(const QColor &color, double f) {
    return QColor::fromRgbF(float(color.redF() * (1 - f)), float(color.greenF() * (1 - f)),
                            float(color.blueF() * (1 - f)));
}

// Accepts the members as a list or as a map. A map yields its values in key order, and a value
// that converts to neither yields no members.
QVariantList member_list(const QVariant &members) {
    if (members.typeId() == QMetaType::QVariantMap) {
        return members.toMap().values();
    }
    return members.toList();
}

Vec2 field_of(const QVariantMap &view) {
    const std::optional<Vec2> field = Vec2::from_variant(view.value(QStringLiteral("field")));
    // A field that can't be read, or with a side that is not above zero, is replaced by the
    // standard pitch, so later sizes are built on positive numbers.
    return field && field->x > 0.0f && field->y > 0.0f ? *field : GameConfig::FIELD;
}

}  // namespace

CupCeremony::CupCeremony(const RemoteMarket &market, QWidget *parent) : QWidget(parent), _market(market) {}

// The frame callback captures this object, so it has to leave the loop before the object goes. The
// music backend is not owned here and must still exist at this point if a voice was created.
CupCeremony::~CupCeremony() {
    if (FrameLoop *loop = FrameLoop::instance(); loop && frame_id > 0 && loop->contains(frame_id)) {
        loop->remove(frame_id);
    }
    if (music_backend && music_voice >= 0) {
        music_backend->stop(music_voice);
        music_backend->release_voice(music_voice);
    }
}

// --- The timeline ---

CupCeremony::Shot CupCeremony::shot_at(double elapsed, double length) {
    struct Row {
        double from;
        double to;
        QVector3D start;
        QVector3D end;
        QVector3D target;
        const char *caption;
    };
    static const Row ROWS[] = {
        {0.0, 3.0, {-11, 23, 18}, {-4, 18, 12}, {0, 0, 0}, "PAZAR KUPASI"},
        {3.0, 6.0, {9, 7, 11}, {3, 10, 10}, {0, 0, 0}, "KOVRAT BAYRAĞI"},
        {6.0, 9.7, {2, 10, 25}, {0, 9, 19}, {0, 0.4f, 7.8f}, "TAKIMLAR SAHADA"},
        {9.7, 12.0, {0, 17, 20}, {0, 19, 19}, {0, 0, 3.0f}, "MAÇ BAŞLIYOR"},
    };
    // Starts at the last row, so any time from 9.7 on keeps the final shot.
    int index = 3;
    for (int i = 0; i < 3; ++i) {
        // The end of a row is exclusive: second 3.0 already belongs to the second shot.
        if (elapsed < ROWS[i].to) {
            index = i;
            break;
        }
    }
    const Row &row = ROWS[index];
    // The last shot moves over 2.3 s whatever the ceremony's length.
    const double span = index == 3 ? 2.3 : row.to - row.from;
    Q_UNUSED(length);
    // At 4.5 seconds the second shot is halfway, and the camera stands at (6, 8.5, 10.5). Clamping
    // holds the camera at the row's end point once its time is over.
    const double t = std::clamp((elapsed - row.from) / span, 0.0, 1.0);
    return Shot{index + 1, lerp(row.start, row.end, t), row.target, QString::fromUtf8(row.caption)};
}

// Takes the darkest of three fades: opening, cuts and closing. It is fully dark at second 0 and
// clear from 0.55, dark at each cut and clear 0.22 s to either side, then dark again from 11.45 to
// 12. At 2.89, which is 0.11 s before a cut, it is 0.5.
double CupCeremony::fade_alpha(double elapsed) {
    double alpha = 1.0 - smoothstep(0.0, 0.55, elapsed);
    for (double cut : CUTS) {
        alpha = std::max(alpha, 1.0 - smoothstep(0.0, 0.22, std::abs(elapsed - cut)));
    }
    return std::max(alpha, smoothstep(11.45, 12.0, elapsed));
}

// The march begins 0.4 s before the third shot, so the discs are already moving when it opens, and
// ends 0.2 s before the cut at 9.7.
double CupCeremony::march(double elapsed) { return smoothstep(5.6, 9.5, elapsed); }

// Overlaps the last second of the march, so the discs turn while still gliding, and finishes just
// before the cut at 9.7.
double CupCeremony::facing_turn(double elapsed) { return smoothstep(8.5, 9.6, elapsed); }

// With a length of 12 s and 9000 ms remaining, the music starts 3 s in.
double CupCeremony::music_start(double length, qint64 remaining_ms) { return length - double(remaining_ms) / 1000.0; }

qint64 CupCeremony::start_of(qint64 now_ms, qint64 ceremony_ms, qint64 remaining_ms) {
    // At clock 50000 with 9000 of 12000 ms remaining, second 0 was at 47000, so the show resumes 3
    // s in. The clamp keeps the start from falling after now. ceremony_ms must not be negative,
    // because it is the clamp's upper bound.
    return now_ms - ceremony_ms + std::clamp(remaining_ms, qint64(0), ceremony_ms);
}

// The line both teams march along, at positive z, the side the cameras stand on. A field depth of
// 15 gives 5.85, and the cap of 7.5 takes over from about 19.2.
double CupCeremony::lane(Vec2 field) { return std::min(7.5, double(field.y) * 0.39); }

QString CupCeremony::tag_text(const QVariant &name) {
    QString text = DisplayName::clean(name.isValid() ? name.toString() : QString(), 64);
    if (text.isEmpty()) {
        text = QStringLiteral("Oyuncu");
    }
    // Counts code points, not UTF-16 units, so a cut can't split a surrogate pair. Eleven
    // characters stay whole, while "Abcdefghijkl" with twelve becomes "Abcdefghij…".
    const QList<uint> points = text.toUcs4();
    if (points.size() > 11) {
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), 10) + QStringLiteral("…");
    }
    return text;
}

std::vector<CupCeremony::Marcher> CupCeremony::lineup(const RemoteMarket &market, const QVariant &members,
                                                      Vec2 field) {
    const CosmeticCatalog catalog(market);
    std::vector<Marcher> out;
    std::array<int, 2> counts{0, 0};
    const double z = lane(field);
    for (const QVariant &value : member_list(members)) {
        const QVariantMap member = value.toMap();
        bool ok = false;
        const qint64 team = member.value(QStringLiteral("team")).toLongLong(&ok);
        // A missing team would read as 0 and put the member on the red side, so the conversion
        // flag is checked as well as the number.
        if (!ok || (team != 0 && team != 1)) {
            continue;
        }
        // Places are handed out per team in member order, so a skipped member leaves no gap.
        const int slot = counts[size_t(team)]++;
        const double side = team == 0 ? -1.0 : 1.0;
        Marcher marcher;
        marcher.name = tag_text(member.value(QStringLiteral("name")));
        marcher.skin = catalog.disk(member.value(QStringLiteral("disk_skin"), QStringLiteral("plain")));
        marcher.team = team;
        // Red stands at negative x and blue at positive x. On a field 20 wide, the second red disc
        // starts at -(7.2 + 1.75) = -8.95. The step of 1.75 just exceeds the disc's diameter of
        // 1.68, so neighbours don't overlap.
        marcher.start = QVector3D(float(side * (field.x * 0.36 + slot * 1.75)), 0.0f, float(z));
        // The first two places are at 3.8 and 6.15 from the middle, wider apart than at the start.
        // Since z is the same as in the start point, the march is a straight walk along x.
        marcher.lineup = QVector3D(float(side * (3.8 + slot * 2.35)), 0.0f, float(z));
        out.push_back(marcher);
    }
    return out;
}

// --- Building ---

void CupCeremony::configure(const QVariantMap &view, double music_volume) {
    room_id = view.value(QStringLiteral("id")).toString();
    const QVariantMap cup = view.value(QStringLiteral("cup")).toMap();
    // Not below zero, because it serves as the upper bound of the clamps here and in start_of.
    const qint64 ceremony_ms = std::max<qint64>(0, cup.value(QStringLiteral("ceremony_ms")).toLongLong());
    duration = double(ceremony_ms) / 1000.0;
    // A view without a remaining time plays the ceremony from its beginning.
    const QVariant remaining_value = cup.value(QStringLiteral("ceremony_remaining_ms"), ceremony_ms);
    const qint64 remaining = std::clamp(remaining_value.toLongLong(), qint64(0), ceremony_ms);
    started_at_ms = start_of(MonotonicClock::msec(), ceremony_ms, remaining);

    // The order matters: the world has to exist before the flag and the lineup are added to it,
    // and it sets the pitch size the lineup is placed by. The titles create the caption and the
    // fade that update_frame writes to.
    _build_world(view);
    _build_flag();
    _build_lineup(view);
    _build_titles(view);
    _start_music(music_volume, remaining);
    running = true;
    // Places everything at once, so the marchers and the camera don't wait for the loop's first
    // call.
    update_frame();
    if (FrameLoop *loop = FrameLoop::instance(); loop && frame_id == 0) {
        frame_id = loop->add_frame_callback(this, 0, [this](const FrameInfo &) {
            if (!update_frame()) {
                // Disabled, not removed, so frame_id stays valid for the destructor, which does
                // the removing.
                FrameLoop::instance()->set_enabled(frame_id, false);
            }
        });
    }
}

void CupCeremony::_build_world(const QVariantMap &view) {
    const int shrink = std::max(1, render_shrink);
    root = std::make_unique<Viewport3D>(QStringLiteral("CeremonyWorld"), QSize(640, 360), true);
    root->make_tree_root();
    root->set_update_mode(Viewport3D::Update::ALWAYS);
    world = root.get();
    view_widget = new ViewportWidget(world, this);
    view_widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Kept on the widget for resizeEvent, which divides the world's size by it. The 640 x 360
    // given above holds until the first resize.
    view_widget->setProperty("shrink", shrink);

    // Carries the pitch, goal, length and mode to the stadium. It is a member because set_sim is
    // handed a bare pointer.
    description = std::make_unique<MatchSimulation>();
    pitch_size = field_of(view);
    description->field = pitch_size;
    description->goal_width = view.value(QStringLiteral("goal_width"), GameConfig::GOAL_WIDTH).toDouble();
    description->duration = view.value(QStringLiteral("seconds"), 120).toDouble();
    description->gameplay = view.value(QStringLiteral("gameplay"), QStringLiteral("classic")).toString();
    auto built = std::make_unique<Stadium>(_market);
    built->set_name(QStringLiteral("CeremonyStadium"));
    built->set_sim(description.get());
    const CosmeticCatalog catalog(_market);
    built->set_arena_theme(catalog.style(QStringLiteral("arena"), view.value(QStringLiteral("arena_theme"))));
    built->set_ball_skin(catalog.ball(view.value(QStringLiteral("ball_skin"), QStringLiteral("classic"))));
    built->set_shared_visuals(true);
    built->set_overview(true);
    // Ownership moves to the world here, so from this line on the stadium is reached through the
    // returned pointer.
    stadium = world->add_child(std::move(built));
    stadium->set_processing(false);
    if (stadium->ball_mesh()) {
        stadium->ball_mesh()->hide();
    }
    camera = stadium->camera();
    if (camera) {
        camera->fov = float(FIELD_OF_VIEW);
        camera->make_current();
    }
}

// Adds the body, the coloured face and an optional skin decal side by side under the parent. None
// hangs below another, so a caller that wants to move the disc has to move the parent, not the
// returned body.
Node3D *CupCeremony::_disk(Node3D *parent, const QVector3D &at, double radius, const QColor &color,
                           const QString &skin) {
    const float r = float(radius);
    auto *body = parent->add_new<MeshNode>(QStringLiteral("Disk"), PrimitiveMeshes::cylinder(r, r, 0.4f * r, 24, 1),
                                           ArenaGeometry::trim_material(darkened(color, 0.32)));
    body->set_position(at);
    auto *face = parent->add_new<MeshNode>(QStringLiteral("DiskFace"),
                                           PrimitiveMeshes::cylinder(0.87f * r, 0.87f * r, 0.025f, 24, 1),
                                           ArenaGeometry::trim_material(color));
    // For a radius of 0.84 the body's top is at 0.168 and the thin face reaches up to 0.189, so
    // its colour shows above the darker rim.
    face->set_position(at + QVector3D(0, 0.21f * r, 0));
    if (!skin.isEmpty()) {
        // Without a texture for the skin the disc stays in its plain colour.
        if (std::shared_ptr<Texture> texture = DiscCosmetics::texture(_market, skin)) {
            auto decal_material = ArenaGeometry::trim_material(Qt::white);
            decal_material->albedo_texture = texture;
            decal_material->triplanar = false;
            decal_material->uv_scale = QVector3D(1, 1, 1);
            decal_material->set_cull(Material::Cull::NONE);
            auto *decal = parent->add_new<MeshNode>(QStringLiteral("DiskDecal"),
                                                    PrimitiveMeshes::fan_decal(0.84f * r, 24), decal_material);
            // At radius 0.84 this is 0.191, just over the face's top at 0.189, so the two surfaces
            // don't flicker through each other.
            decal->set_position(at + QVector3D(0, 0.21f * r + 0.015f, 0));
        }
    }
    return body;
}

void CupCeremony::_build_flag() {
    flag = ShaderMaterial::create(QString::fromLatin1(FLAG_SHADER));
    flag->set_parameter(QStringLiteral("flag_art"), Texture::load(QString::fromLatin1(FLAG_ART), QSize(1024, 640)));
    flag->set_parameter(QStringLiteral("ceremony_time"), 0.0f);
    flag->set_cull(Material::Cull::NONE);
    auto *cloth = world->add_new<MeshNode>(QStringLiteral("CupFlag"),
                                           PrimitiveMeshes::plane(QVector2D(9.8f, 6.12f), 30, 18), flag);
    cloth->set_position(QVector3D(0, 0.65f, 0));
    cloth->set_casts_shadow(false);
    auto *ring = world->add_new<Node3D>(QStringLiteral("CupFlagRing"));
    for (int i = 0; i < 16; ++i) {
        const double angle = 2.0 * M_PI * i / 16.0;
        // Sixteen discs at steps of 22.5 degrees on an ellipse that reaches past the flag's half
        // size of 4.9 by 3.06 on both axes. The six colours repeat in turn, and the last disc
        // takes colour 3 while the first has colour 0, so neighbours differ at the join too.
        _disk(ring, QVector3D(float(5.7 * std::cos(angle)), 0.12f, float(3.85 * std::sin(angle))), 0.43,
              CEREMONY_COLORS[size_t(i % 6)]);
    }
}

void CupCeremony::_build_lineup(const QVariantMap &view) {
    for (const Marcher &marcher : lineup(_market, view.value(QStringLiteral("members")), pitch_size)) {
        auto *node = world->add_new<Node3D>(QStringLiteral("CeremonyPlayer"));
        _disk(node, QVector3D(0, 0.19f, 0), 0.84, TEAM_COLORS[size_t(marcher.team)], marcher.skin);
        auto *marker = node->add_new<MeshNode>(QStringLiteral("FrontMarker"),
                                               PrimitiveMeshes::box(QVector3D(0.16f, 0.04f, 0.4f)),
                                               ArenaGeometry::trim_material(MARKER));
        // Marks the disc's front at negative z. The turn computed in update_frame counts on this
        // direction.
        marker->set_position(QVector3D(0, 0.38f, -0.63f));
        // The tag belongs to the world, not to the disc's node, so it doesn't turn with the disc
        // and update_frame has to move it along.
        auto *tag = world->add_new<TextLabel3D>(QStringLiteral("CeremonyName"), marcher.name);
        tag->set_font_path(QString::fromLatin1(FontLibrary::DISPLAY_FONT));
        tag->set_font_size(42);
        tag->pixel_size = 0.012f;
        tag->billboard = true;
        tag->set_outline_size(8);
        tag->hide();
        node->set_position(marcher.start);
        // These four lists are filled together and read by the same index in update_frame, so an
        // entry must go into all of them.
        players.push_back(node);
        player_names.push_back(tag);
        starting_points.push_back(marcher.start);
        lineup_points.push_back(marcher.lineup);
    }
}

void CupCeremony::_build_titles(const QVariantMap &view) {
    const qint64 size = view.value(QStringLiteral("size")).toLongLong();
    top_bar = RoomScreen::text(QStringLiteral("KOVRAT   /   PAZAR KUPASI   ·   %1v%1").arg(size), this, 24, AppStyle::GOLD);
    bottom_bar = RoomScreen::text(QString(), this, 23, Qt::white);
    caption = bottom_bar;
    for (QLabel *bar : {top_bar, bottom_bar}) {
        bar->setParent(this);
        WidgetLook::set_text(bar, bar == top_bar ? AppStyle::GOLD : QColor(Qt::white), bar == top_bar ? 24 : 23,
                             QString::fromLatin1(AppStyle::FONT));
        bar->setAlignment(Qt::AlignCenter);
        bar->setAutoFillBackground(true);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, BAR);
        bar->setPalette(palette);
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    fade = new QWidget(this);
    fade->setAttribute(Qt::WA_TransparentForMouseEvents);
    fade->setAutoFillBackground(true);
    // Lays out the new bars and fade at the present size. The handler doesn't read its event, so
    // null will do.
    resizeEvent(nullptr);
}

void CupCeremony::_start_music(double music_volume, qint64 remaining_ms) {
    // Besides sparing a pointless load, this keeps a volume of zero away from the logarithm below.
    if (remaining_ms <= 0 || music_volume <= 0.0 || !music_backend) {
        return;
    }
    const Result<AudioSample> sample = AudioSample::load(QStringLiteral(":/") + QString::fromLatin1(MUSIC));
    // A sample that fails to load leaves music_voice at -1, and the show runs on in silence.
    if (!sample) {
        return;
    }
    music_voice = music_backend->create_voice();
    VoiceStart start;
    start.sample = *sample;
    // Turns the linear volume into decibels: 1.0 gives 0 dB, 0.5 about -6 dB.
    start.volume_db = 20.0 * std::log10(music_volume);
    start.offset_seconds = music_start(duration, remaining_ms);
    music_backend->start(music_voice, start);
}

void CupCeremony::resizeEvent(QResizeEvent *) {
    if (view_widget) {
        view_widget->setGeometry(rect());
        const int shrink = view_widget->property("shrink").toInt();
        // A widget of 1280 x 720 with a shrink of 2 renders at 640 x 360. Each side stays at one
        // pixel or more, even while the widget has no size.
        world->set_size(QSize(std::max(1, width() / std::max(1, shrink)), std::max(1, height() / std::max(1, shrink))));
    }
    // The two bars and the fade are made together, so one check stands for all three. A resize
    // before they exist touches just the world.
    if (top_bar) {
        top_bar->setGeometry(0, 0, width(), TOP_BAR);
        bottom_bar->setGeometry(0, height() - BOTTOM_BAR, width(), BOTTOM_BAR);
        fade->setGeometry(rect());
        // Keeps the fade above the bars, so the titles darken with the picture.
        fade->raise();
    }
}

// --- Per frame ---

bool CupCeremony::update_frame() {
    if (!running || !world) {
        return false;
    }
    // Capped at the duration, so a late frame shows the exact final state and not a moment past
    // it.
    const double elapsed = std::clamp(double(MonotonicClock::msec() - started_at_ms) / 1000.0, 0.0, duration);
    flag->set_parameter(QStringLiteral("ceremony_time"), float(elapsed));
    const double marched = march(elapsed);
    const double turn = facing_turn(elapsed);
    for (size_t i = 0; i < players.size(); ++i) {
        const QVector3D at = lerp(starting_points[i], lineup_points[i], marched);
        const QVector3D walk = (lineup_points[i] - starting_points[i]).normalized();
        const QVector3D centre = (QVector3D(0, 0, 0) - lineup_points[i]).normalized();
        // The blend of two unit vectors may be shorter than 1, which is harmless because just its
        // direction goes into the angle below.
        const QVector3D facing = lerp(walk, centre, turn);
        players[i]->set_position(at);
        // Turns the disc's front, negative z, towards the facing: a walk along positive x gives
        // atan2(-1, 0), a quarter turn to the negative side.
        players[i]->set_rotation(QVector3D(0, float(std::atan2(-facing.x(), -facing.z())), 0));
        player_names[i]->set_position(at + QVector3D(0, 1.18f, 0));
        // The tags appear with the third shot, whose row starts at 6.0.
        player_names[i]->set_visible(elapsed >= 6.0);
    }
    const Shot shot = shot_at(elapsed, duration);
    if (camera) {
        camera->look_at_from_position(shot.camera, shot.target);
    }
    caption->setText(shot.caption);
    fade_alpha_shown = fade_alpha(elapsed);
    QPalette palette = fade->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.012f, 0.026f, 0.05f, float(fade_alpha_shown)));
    fade->setPalette(palette);
    // Tested after the drawing above, so the final moment is still shown before the show stops.
    if (elapsed >= duration) {
        running = false;
        return false;
    }
    return true;
}

}  // namespace kovrat
