#include "core/base/data_folder.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/records/menu_music_controller.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/mixer_music_player.h"
#include "platform/headless_platform.h"
#include "platform/launch_options.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <QWidget>

int main(int argc, char **argv) {
    const bool headless = kovrat::HeadlessPlatform::prepare();
    kovrat::HeadlessPlatform::ensure_runtime_folder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kovrat"));
    QApplication::setOrganizationName(QStringLiteral("kovrat"));

    const kovrat::LaunchOptions options = kovrat::LaunchOptions::parse(QApplication::arguments().mid(1));
    switch (options.action) {
    case kovrat::LaunchOptions::Action::Help:
        std::fputs(qPrintable(kovrat::LaunchOptions::usage()), stdout);
        return 0;
    case kovrat::LaunchOptions::Action::Version:
        std::puts(qPrintable(kovrat::LaunchOptions::version_line(QStringLiteral(KOVRAT_VERSION),
                                                                 QStringLiteral(KOVRAT_BUILD_TYPE))));
        return 0;
    case kovrat::LaunchOptions::Action::Refuse:
        std::fprintf(stderr, "kovrat: bilinmeyen seçenek: %s\n%s", qPrintable(options.refused),
                     qPrintable(kovrat::LaunchOptions::usage()));
        return kovrat::LaunchOptions::REFUSED_EXIT_CODE;
    case kovrat::LaunchOptions::Action::Run:
        break;
    }
    const bool smoke_training = options.smoke_training;
    if (headless && !smoke_training) {
        std::puts(qPrintable(kovrat::LaunchOptions::no_display_line()));
    }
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
