#include "menu/featured_disc.h"

#include "core/catalog/cosmetic_catalog.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/point_light.h"
#include "engine/scene/viewport3d.h"
#include "engine/scene/world_environment.h"
#include "kit/stadium/disc_cosmetics.h"
#include "kit/ui/product_art.h"
#include "menu/arena_backdrop.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <QtMath>

#include <cmath>

namespace kovrat {

namespace {

const QColor SHELL_COLOR(0xb7, 0xa1, 0x7b);

QImage radial_shadow() {
    QImage image(256, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(QPointF(128, 32), 128);
    gradient.setColorAt(0.0, QColor(0, 0, 0, 219));
    gradient.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setTransform(QTransform::fromTranslate(128, 32).scale(1.0, 0.25).translate(-128, -32));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(QPointF(128, 32), 128, 128);
    return image;
}

}  // namespace

FeaturedDisc::FeaturedDisc(const RemoteMarket &market, QWidget *screen)
    : QObject(screen), screen(screen), _market(market) {
    auto *preview = new ProductArt(market, screen);
    preview->setObjectName(QStringLiteral("FeaturedSkin"));
    preview->on_platform = true;
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    featured_skin = preview;
}

FeaturedDisc::~FeaturedDisc() = default;

bool FeaturedDisc::headless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QString FeaturedDisc::skin() const { return featured_skin->disk_skin; }

void FeaturedDisc::build_featured_disk() {
    // The off-screen renderer draws the showcase while the home screen's own widgets stay 2D.
    if (featured_view || !OffscreenRenderer::instance().available()) return;
    featured_view = std::make_unique<Viewport3D>(QStringLiteral("FeaturedView"), QSize(VIEW_WIDTH, VIEW_HEIGHT));
    featured_view->transparent_background = true;
    featured_view->msaa = true;
    featured_view->set_update_mode(Viewport3D::Update::DISABLED);

    std::shared_ptr<Environment> environment = Environment::create();
    environment->ambient_color = QColor(0xc0, 0xd9, 0xf2);
    environment->ambient_energy = 0.68f;
    featured_view->add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
    auto *key = featured_view->add_new<DirectionalLight>(QStringLiteral("KeyLight"));
    key->set_rotation(QVector3D(qDegreesToRadians(-55.0f), qDegreesToRadians(-32.0f), 0.0f));
    key->color = QColor(0xff, 0xf1, 0xd0);
    key->energy = 1.35f;
    auto *rim = featured_view->add_new<PointLight>(QStringLiteral("RimLight"));
    rim->set_position(QVector3D(-1.4f, 1.5f, -0.8f));
    rim->color = QColor(0x8c, 0xd4, 0xff);
    rim->energy = 1.8f;
    rim->range = 5.0f;

    featured_mesh = featured_view->add_new<MeshNode>(QStringLiteral("Disc"), DiscCosmetics::body_mesh(),
                                                     DiscCosmetics::body_material(SHELL_COLOR));
    // Seen from above and in front, as an orthographic camera of size 1.9 at (0, 4.25, 2.7) would: the engine
    // has perspective cameras only, so a narrow one far back along the same line gives the same picture.
    const QVector3D direction = QVector3D(0.0f, 4.25f, 2.7f).normalized();
    const float fov = 10.0f;
    const float distance = 1.9f / (2.0f * std::tan(qDegreesToRadians(fov / 2.0f)));
    auto *camera = featured_view->add_new<Camera3D>(QStringLiteral("Camera"));
    camera->fov = fov;
    // Aimed a little above the disc, so its foot lands at the picture's FOOT line like the 2D preview's.
    const QVector3D target(0.0f, 0.35f, 0.0f);
    camera->look_at_from_position(target + direction * distance, target);
    camera->make_current();

    featured_shadow = new QLabel(screen);
    featured_shadow->setObjectName(QStringLiteral("FeaturedShadow"));
    featured_shadow->setPixmap(QPixmap::fromImage(radial_shadow()));
    featured_shadow->setScaledContents(true);
    featured_shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
    featured_art = new QLabel(screen);
    featured_art->setObjectName(QStringLiteral("FeaturedArt"));
    featured_art->setScaledContents(true);
    featured_art->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(featured_view.get(), &Viewport3D::frame_drawn, this, &FeaturedDisc::_show_frame);
    featured_skin->hide();
    // The showcase's first picture costs far more than the whole home screen (on a software renderer the first
    // draw compiles its shaders): it is drawn once the screen has been painted, so the menu shows at once and
    // the disc joins it a moment later.
    screen->installEventFilter(this);
}

bool FeaturedDisc::eventFilter(QObject *watched, QEvent *event) {
    if (watched == screen && event->type() == QEvent::Paint && !screen_painted) {
        screen_painted = true;
        screen->removeEventFilter(this);
        // Asked for once the paint has gone out, not from inside it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (render_waiting && featured_view) {
                    render_waiting = false;
                    featured_view->render_once();
                }
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

QString FeaturedDisc::set_skin(const QString &skin) {
    const QString appearance = CosmeticCatalog(_market).disk(skin);
    if (featured_view && (!featured_face || featured_skin->disk_skin != appearance)) _rebuild_face(appearance);
    featured_skin->disk_skin = appearance;
    featured_skin->update();
    return appearance;
}

void FeaturedDisc::_rebuild_face(const QString &appearance) {
    if (featured_face) featured_mesh->free_child(featured_face);
    // The plain appearance shows the "nova" face on the showcase.
    const QString face = appearance == QLatin1String("plain") ? QStringLiteral("nova") : appearance;
    featured_face = featured_mesh->add_child(DiscCosmetics::build(_market, face));
    featured_face->set_meta(QStringLiteral("skin"), face);
    ++requested;
    if (screen_painted) {
        featured_view->render_once();
    } else {
        render_waiting = true;
    }
}

void FeaturedDisc::_show_frame() {
    if (featured_art && featured_view) featured_art->setPixmap(QPixmap::fromImage(featured_view->image()));
}

void FeaturedDisc::align_platform_profile(QSizeF screen_size) {
    const double s = ArenaBackdrop::cover_scale(screen_size);
    const QPointF platform = ArenaBackdrop::platform_point(screen_size);
    const QSizeF size = PREVIEW_SIZE * s;
    const QRectF rect(platform - QPointF(size.width() / 2.0, size.height() * FOOT), size);
    featured_skin->setGeometry(rect.toRect());
    if (!featured_view) return;
    featured_art->setGeometry(rect.toRect());
    const QSizeF shadow = SHADOW_SIZE * s;
    featured_shadow->setGeometry(QRectF(platform - QPointF(shadow.width(), shadow.height()) / 2.0, shadow).toRect());
}

}  // namespace kovrat
