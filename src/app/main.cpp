#include "core/base/data_folder.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/records/menu_music_controller.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/mixer_music_player.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Without a display the program runs headless on Qt's offscreen platform, as CI and servers do.
bool prepare_headless_platform() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty()) {
        return platform == "offscreen" || platform == "minimal";
    }
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
#endif
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    const bool headless = prepare_headless_platform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kovrat"));
    QApplication::setOrganizationName(QStringLiteral("kovrat"));

    const bool smoke_training = QApplication::arguments().contains(QStringLiteral("--smoke-training"));
    kovrat::Log::event(QStringLiteral("start"), {{QStringLiteral("headless"), headless},
                                                 {QStringLiteral("smoke_training"), smoke_training},
                                                 {QStringLiteral("ms"), kovrat::MonotonicClock::msec()}});

    // The application's mixer on the default audio device (it runs silently without one), and the one menu
    // music on it. Declared in this order so that the music leaves first and the mixer last.
    kovrat::AudioMixer mixer;
    kovrat::AudioOutput audio(&mixer);
    audio.start();
    kovrat::MenuMusicController menu_music(new kovrat::MixerMusicPlayer(&mixer));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &menu_music, &kovrat::MenuMusicController::shutdown);
    menu_music.start(kovrat::DataFolder::file(QStringLiteral("settings.cfg")));

    QWidget window;
    window.setWindowTitle(QStringLiteral("KOVRAT"));
    window.resize(1280, 720);
    auto *layout = new QVBoxLayout(&window);
    auto *title = new QLabel(QStringLiteral("KOVRAT"), &window);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    if (headless) {
        QTimer::singleShot(0, &app, &QApplication::quit);
    } else {
        window.show();
    }
    return app.exec();
}
