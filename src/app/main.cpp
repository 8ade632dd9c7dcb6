#include "core/base/build_identity.h"
#include "core/base/data_folder.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "menu/menu_music_controller.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/mixer_music_player.h"
#include "engine/input/input_router.h"
#include "engine/loop/application_notices.h"
#include "engine/loop/frame_loop.h"
#include "engine/render/program_binary_cache.h"
#include "platform/headless_platform.h"
#include "platform/launch_options.h"
#include "menu/boot_loading.h"
#include "shell/main_controller.h"
#include "shell/online_smoke.h"
#include "shell/shell_scene_loader.h"
#include "shell/shell_window.h"
#include "shell/smoke_return.h"

#include <QApplication>
#include <QStackedLayout>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// A smoke training run ends on the result page, with the result's first line and the ticks it took.
void end_smoke_training(kovrat::MainController &controller, const kovrat::FrameLoop &loop) {
    kovrat::Log::event(QStringLiteral("smoke_training"),
                       {{QStringLiteral("result"), controller.result_text().section(QLatin1Char('\n'), 0, 0)},
                        {QStringLiteral("ticks"), loop.tick_count()}});
    // Exit rather than quit: quitting asks the window to close first, and the program's window answers a close
    // by going back a page until its own quit sequence has run.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace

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
        std::puts(qPrintable(kovrat::LaunchOptions::version_line(QString::fromLatin1(kovrat::BuildIdentity::BUILD_VERSION),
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
    const bool smoke_online = options.smoke_online;
    if (headless && !smoke_training && !smoke_online) {
        // Nothing to do without a window: say so and stop before anything is read or written.
        std::puts(qPrintable(kovrat::LaunchOptions::no_display_line()));
        return kovrat::LaunchOptions::NO_DISPLAY_EXIT_CODE;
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

    // The headless smoke run plays its match on a stepped clock, as fast as the machine simulates it, and ends
    // on the result page; every other run keeps real time.
    std::unique_ptr<kovrat::ManualClock> stepped_clock;
    if (headless && !smoke_online) {
        stepped_clock = std::make_unique<kovrat::ManualClock>(kovrat::MonotonicClock::msec());
    }
    kovrat::FrameLoop loop;
    kovrat::InputRouter input;
    kovrat::ApplicationNotices notices;
    // The program's one signed market: the boot screen fills it, the main controller and all it builds read it.
    kovrat::RemoteMarket market;
    if (!headless) {
        // Linked shader programs are kept in the user data folder, so a second start skips the driver's compile.
        kovrat::ProgramBinaryCache::set_shared_folder(kovrat::DataFolder::file(QStringLiteral("shader-cache")));
        // On a display the boot screen comes first and hands over to the main controller in the same window.
        kovrat::SmokeReturn smoke_return;
        kovrat::ShellWindow window;
        QStackedLayout *pages = window.pages();
        kovrat::ShellSceneLoader loader(&window, pages, [&] {
            auto *controller = new kovrat::MainController(market, &loop, &menu_music, &mixer, &window);
            controller->watch(&notices);
            if (smoke_training && options.smoke_return) {
                smoke_return.watch(controller);
            } else if (smoke_training) {
                // On a display too, the smoke run ends where the headless one does.
                controller->set_result_shown([controller, &loop] { end_smoke_training(*controller, loop); });
            }
            return controller;
        }, QApplication::arguments());
        auto *boot = new kovrat::BootLoading(market, &loader, &window);
        pages->addWidget(boot);
        loop.start();
        window.show();
        boot->begin();
        return app.exec();
    }

    // Headless, which is only a smoke run: no boot screen. The training run has no network and ends on the
    // result page; the online run plays the quick match road in real time against the server and ends when it
    // has left the match.
    kovrat::MainController controller(market, &loop, &menu_music, &mixer);
    controller.watch(&notices);
    if (smoke_online) {
        controller.start_up(QApplication::arguments());
        kovrat::OnlineSmoke smoke(controller);
        QObject::connect(&smoke, &kovrat::OnlineSmoke::finished, &app, [&](int code) {
            controller.set_quit_handler([] {});
            QTimer::singleShot(0, &app, [code] { QCoreApplication::exit(code); });
        });
        loop.start();
        smoke.start();
        return app.exec();
    }
    QTimer stepper;
    {
        constexpr qint64 STEP_MS = 50;
        QObject::connect(&stepper, &QTimer::timeout, &loop, [&] {
            stepped_clock->advance(STEP_MS);
            loop.run_frame();
        });
        controller.set_result_shown([&] {
            stepper.stop();
            end_smoke_training(controller, loop);
        });
        loop.set_max_catch_up_ticks(int(STEP_MS * kovrat::FrameLoop::TICKS_PER_SECOND / 1000) + 1);
        stepper.start(0);
    }
    controller.start_up(QApplication::arguments());
    return app.exec();
}
