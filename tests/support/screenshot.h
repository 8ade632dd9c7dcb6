#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

namespace kovrat::testing {

// The window as it is drawn now, its pending paints handled first; also kept as
// artifacts/`folder`/`name`-WxH.png beside the test executable for a person to look at.
inline QImage shoot(QWidget &window, const QString &folder, const QString &name) {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/artifacts/") + folder;
    QDir().mkpath(dir);
    const QImage image = window.grab().toImage();
    image.save(dir + QStringLiteral("/%1-%2x%3.png").arg(name).arg(window.width()).arg(window.height()));
    return image;
}

}  // namespace kovrat::testing
