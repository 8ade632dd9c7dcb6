#include "core/base/data_folder.h"
#include "core/base/log.h"
#include "server/faces/socket_face.h"
#include "server/game_server.h"
#include "server/server_options.h"
#include "server/stop_signal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

namespace {

// Sets up the process for many sockets before anything opens one.
// - Qt's GLib event loop searches a list of every socket notifier whenever one changes and polls through GLib's
//   sources: with thousands of sockets a turn of the loop takes milliseconds and pings wait for seconds. Qt's
//   own loop keeps its notifiers in a hash. Chosen before the application object exists, it holds for every
//   thread's loop; an operator who sets QT_NO_GLIB keeps that choice.
// - Each socket is a descriptor: the soft limit, often 1024, is raised to the hard one.
void prepare_for_many_sockets() {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// How long a stopping server waits for its sockets' close handshakes.
constexpr int CLOSE_WAIT_MS = 2000;

}  // namespace

int main(int argc, char **argv) {
    prepare_for_many_sockets();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kovrat-server"));
    QCoreApplication::setOrganizationName(QStringLiteral("kovrat"));

    using kovrat::server::ServerOptions;
    const ServerOptions options = ServerOptions::parse(QCoreApplication::arguments());
    if (options.outcome == ServerOptions::Action::HELP) {
        std::fprintf(stdout, "%s\n", qPrintable(options.message));
        return 0;
    }
    if (options.outcome == ServerOptions::Action::ERROR) {
        std::fprintf(stderr, "kovrat-server: %s\n", qPrintable(options.message));
        return 2;
    }

    kovrat::server::GameServer::Settings settings;
    settings.port = options.port;
    settings.release_port = options.release_port;
    settings.database = options.database;
    settings.google_stand_in = options.google_stand_in;
    settings.queue = options.queue;
    settings.match_threads = options.match_threads;
    settings.competition = options.competition;
    if (!options.voice_url.isEmpty()) settings.voice.base_url = options.voice_url;
    if (!options.voice_mode.isEmpty()) settings.voice.mode = options.voice_mode;
    settings.data_folder = options.data_folder.isEmpty() ? kovrat::DataFolder::path() : options.data_folder;
    if (options.outcome == ServerOptions::Action::ISSUE_SETUP_CODE) {
        const kovrat::Result<QString> code = kovrat::server::GameServer::issue_setup_code(settings);
        if (!code) {
            std::fprintf(stderr, "kovrat-server: %s\n", qPrintable(code.reason()));
            return 1;
        }
        std::fprintf(stdout, "%s\n", qPrintable(*code));
        return 0;
    }
    if (options.outcome == ServerOptions::Action::ADD_PROMO_CODE) {
        const kovrat::Outcome added = kovrat::server::GameServer::add_promo_code(
            settings, options.promo_code, options.promo_coins, options.promo_hearts);
        if (!added) {
            std::fprintf(stderr, "kovrat-server: %s\n", qPrintable(added.reason()));
            return 1;
        }
        std::fprintf(stdout, "promo code %s stored\n", qPrintable(options.promo_code));
        return 0;
    }
    // Watched before the server starts, so that a stop asked for during start-up is not a kill.
    kovrat::server::StopSignal stop_signal;
    kovrat::server::GameServer server;
    if (const kovrat::Outcome started = server.start(settings); !started) {
        std::fprintf(stderr, "kovrat-server: %s\n", qPrintable(started.reason()));
        return 1;
    }
    bool stopping = false;
    QObject::connect(&stop_signal, &kovrat::server::StopSignal::requested, &app, [&](int number) {
        if (stopping) return;
        stopping = true;
        kovrat::Log::event(QStringLiteral("server_stopping"), {{QStringLiteral("signal"), number}});
        server.stop(QStringLiteral("SERVER_STOPPING"));
        // The close frames go out before the loop ends; a peer that does not answer its close is not waited
        // for long. The server object then writes what the closes set going.
        const QDeadlineTimer deadline(CLOSE_WAIT_MS);
        auto *waiting = new QTimer(&app);
        QObject::connect(waiting, &QTimer::timeout, &app, [&server, deadline] {
            if (server.open_sockets() == 0 || deadline.hasExpired()) QCoreApplication::exit(0);
        });
        waiting->start(10);
    });
    return app.exec();
}
