/*
 * Shows a play mode as a packaged image when one can be read, else as a drawing. Both child
 * widgets exist from construction and share the area; select() loads the image and makes exactly
 * one of them visible, while highlight() only restyles the portrait.
 */
#include "menu/play_mode_art.h"

#include "menu/menu_style.h"
#include "menu/mode_illustration.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace kovrat {

const QStringList PlayModeArt::IDS{"ranked",      "quick",   "cup",    "bots",  "rooms",
                                   "practice",    "sniper",  "turbo",  "ice",   "dodgeball",
                                   "spacebounce", "penalty", "futsal", "power", "split"};

PlayModeArt::PlayModeArt(QWidget *parent, bool medallion) : QWidget(parent), medallion(medallion) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fallback = new ModeIllustration(this);
    fallback->medallion = medallion;
    portrait = new QLabel(this);
    portrait->setObjectName(QStringLiteral("ModePortrait"));
    portrait->setScaledContents(true);
    portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Comes last because select() uses both children.
    select(mode);
}

QString PlayModeArt::portrait_path(const QString &id) {
    if (id == QLatin1String("ranked")) return QStringLiteral(":/assets/ui/boutique/ranked.svg");
    return QStringLiteral(":/assets/ui/modes/%1.webp").arg(id);
}

QImage PlayModeArt::portrait_image(const QString &id) {
    const QString path = portrait_path(id);
    if (!QFile::exists(path)) return {};
    QImageReader reader(path);
    // A file that exists but cannot be decoded also gives a null image, so the drawing takes over.
    return reader.read();
}

void PlayModeArt::select(const QString &value) {
    mode = value;
    // Only the image lookup falls back to "quick"; mode and the drawing keep the value as given.
    const QString id = IDS.contains(value) ? value : QStringLiteral("quick");
    image = portrait_image(id);
    portrait->setVisible(!image.isNull());
    fallback->setVisible(image.isNull());
    fallback->select(value);
    _show_portrait();
    layout_portrait();
}

void PlayModeArt::highlight(bool active) {
    lit = active;
    _show_portrait();
}

void PlayModeArt::_show_portrait() {
    if (image.isNull()) {
        portrait->clear();
        return;
    }
    portrait->setPixmap(QPixmap::fromImage(image));
    // The highlight shows on the portrait only: a gold ring round the selected one.
    portrait->setStyleSheet(
        lit ? QStringLiteral("border: 3px solid %1; border-radius: 6px;").arg(MenuStyle::css(MenuStyle::HIGHLIGHT))
            : QString());
}

void PlayModeArt::layout_portrait() {
    fallback->setGeometry(rect());
    // The shorter side decides: 200 × 120 without a medallion gives 116.4, so a 116 px square at
    // (42, 2).
    const double side = std::min(width(), height()) * (medallion ? 0.98 : 0.97);
    const int s = int(std::round(side));
    portrait->setGeometry((width() - s) / 2, (height() - s) / 2, s, s);
}

void PlayModeArt::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layout_portrait();
}

}  // namespace kovrat
