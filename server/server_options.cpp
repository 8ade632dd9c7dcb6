#include "server/server_options.h"

#include "core/sim/game_config.h"
#include "core/base/build_identity.h"
#include "server/server_database.h"
#include "server/voice/voice_face.h"

#include <QRegularExpression>
#include <QUrl>

namespace kovrat::server {
namespace {

bool parse_port(const QString &text, quint16 &port) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > 65535 || text.startsWith(u'+')) return false;
    port = static_cast<quint16>(value);
    return true;
}

ServerOptions failure(const QString &message) {
    ServerOptions options;
    options.outcome = ServerOptions::Action::ERROR;
    options.message = message + QStringLiteral("\n") + ServerOptions::usage();
    return options;
}

}  // namespace

quint16 ServerOptions::default_port() {
    return static_cast<quint16>(QUrl(BuildIdentity::DEFAULT_SERVER_URL).port(8787));
}

QString ServerOptions::usage() {
    return QStringLiteral(
        "Usage: kovrat-server [--port N] [--release-port N] [--data DIR] [--database URL] [--google-stand-in]\n"
        "                     [--issue-setup-code] [--add-promo-code CODE COINS HEARTS]\n"
        "  --port N          game server port on 127.0.0.1 (default %1; 0 picks a free port)\n"
        "  --release-port N  release origin port (default: the next port after --port)\n"
        "  --data DIR        data folder holding the database (default: KOVRAT_DATA_DIR or the user data folder)\n"
        "  --database URL    postgresql://user:password@host:port/name in place of the data folder's SQLite file\n"
        "  --google-stand-in sign Google ID tokens with the server's own stand-in issuer (no Google here)\n"
        "  --issue-setup-code  store a new one-use set-up code in the database, print it and exit\n"
        "  --add-promo-code CODE COINS HEARTS  store a promo code (1-32 letters A-Z or digits) worth COINS coins\n"
        "                      and HEARTS hearts (each 0-1000000, not both 0) and exit\n"
        "  --queue-offer-ms N      how long a quick match offer waits for every acceptance (default 15000, at most 15000)\n"
        "  --queue-cooldown-ms N   wait after a declined or lapsed offer (default 15000, at most 15000)\n"
        "  --queue-intro-ms N      from a quick match room's opening to its kickoff (default 5000)\n"
        "  --queue-bot-after-ms N  fill a search this old with bots (default 0: never)\n"
        "  --queue-match-seconds N length of a quick match (default 0: the room's 180 s)\n"
        "  --match-threads N       threads that step the matches (default 0: one per core; at most 256)\n"
        "%2"
        "  --voice-url URL   the voice relay's address given in voice grants (https or wss, no port but 443\n"
        "                    except on a loopback host; default wss://localhost/voice)\n"
        "  --voice-mode MODE direct (grants for the relay, the default) or lobby (players meet in voice lobbies)\n"
        "  --help            print this text")
        .arg(default_port())
        .arg(CompetitionTimings::usage());
}

ServerOptions ServerOptions::parse(const QStringList &arguments) {
    ServerOptions options;
    options.port = default_port();
    bool release_given = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.outcome = Action::HELP;
            options.message = usage();
            return options;
        }
        if (argument == QLatin1String("--google-stand-in")) {
            options.google_stand_in = true;
            continue;
        }
        if (argument == QLatin1String("--issue-setup-code")) {
            options.outcome = Action::ISSUE_SETUP_CODE;
            continue;
        }
        if (argument == QLatin1String("--add-promo-code")) {
            if (i + 3 >= arguments.size()) return failure(QStringLiteral("--add-promo-code needs CODE COINS HEARTS"));
            static const QRegularExpression CODE(QStringLiteral("^[A-Z0-9]{1,%1}$").arg(MAX_PROMO_CHARACTERS));
            const QString code = arguments[i + 1].trimmed().toUpper();
            auto amount = [](const QString &text) -> qint64 {
                bool ok = false;
                const qint64 value = text.toLongLong(&ok);
                return ok && !text.startsWith(u'+') && value >= 0 && value <= MAX_PROMO_AMOUNT ? value : -1;
            };
            const qint64 coins = amount(arguments[i + 2]);
            const qint64 hearts = amount(arguments[i + 3]);
            if (!CODE.match(code).hasMatch()) return failure(QStringLiteral("bad promo code: %1").arg(arguments[i + 1]));
            if (coins < 0 || hearts < 0 || coins + hearts == 0) {
                return failure(QStringLiteral("bad promo amounts: %1 %2").arg(arguments[i + 2], arguments[i + 3]));
            }
            options.outcome = Action::ADD_PROMO_CODE;
            options.promo_code = code;
            options.promo_coins = coins;
            options.promo_hearts = hearts;
            i += 3;
            continue;
        }
        static const QStringList QUEUE_OPTIONS{QStringLiteral("--queue-offer-ms"), QStringLiteral("--queue-cooldown-ms"),
                                               QStringLiteral("--queue-intro-ms"), QStringLiteral("--queue-bot-after-ms"),
                                               QStringLiteral("--queue-match-seconds")};
        if (QUEUE_OPTIONS.contains(argument)) {
            if (i + 1 >= arguments.size()) return failure(QStringLiteral("%1 needs a value").arg(argument));
            const QString value = arguments[++i];
            bool ok = false;
            const qint64 number = value.toLongLong(&ok);
            const qint64 highest = argument == QLatin1String("--queue-offer-ms") ||
                                           argument == QLatin1String("--queue-cooldown-ms")
                                       ? 15000
                                       : (argument == QLatin1String("--queue-match-seconds") ? 1800 : 600000);
            const qint64 lowest = argument == QLatin1String("--queue-offer-ms") ? 1 : 0;
            if (!ok || value.startsWith(u'+') || number < lowest || number > highest) {
                return failure(QStringLiteral("bad value for %1: %2").arg(argument, value));
            }
            if (argument == QLatin1String("--queue-offer-ms")) options.queue.offer_ms = number;
            if (argument == QLatin1String("--queue-cooldown-ms")) options.queue.cooldown_ms = number;
            if (argument == QLatin1String("--queue-intro-ms")) options.queue.intro_ms = number;
            if (argument == QLatin1String("--queue-bot-after-ms")) options.queue.bot_fill_after_ms = number;
            if (argument == QLatin1String("--queue-match-seconds")) options.queue.match_seconds = int(number);
            continue;
        }
        if (argument == QLatin1String("--match-threads")) {
            if (i + 1 >= arguments.size()) return failure(QStringLiteral("%1 needs a value").arg(argument));
            const QString value = arguments[++i];
            bool ok = false;
            const int number = value.toInt(&ok);
            if (!ok || value.startsWith(u'+') || number < 0 || number > MAX_MATCH_THREADS) {
                return failure(QStringLiteral("bad value for %1: %2").arg(argument, value));
            }
            options.match_threads = number;
            continue;
        }
        const Result<bool> competition = options.competition.parse_option(arguments, &i);
        if (!competition) return failure(competition.reason());
        if (*competition) continue;
        const bool takes_value = argument == QLatin1String("--port") || argument == QLatin1String("--release-port") ||
                                 argument == QLatin1String("--data") || argument == QLatin1String("--database") ||
                                 argument == QLatin1String("--voice-url") ||
                                 argument == QLatin1String("--voice-mode");
        if (!takes_value) return failure(QStringLiteral("unknown option: %1").arg(argument));
        if (i + 1 >= arguments.size()) return failure(QStringLiteral("%1 needs a value").arg(argument));
        const QString value = arguments[++i];
        if (argument == QLatin1String("--voice-mode")) {
            if (value != QLatin1String("direct") && value != QLatin1String("lobby")) {
                return failure(QStringLiteral("bad voice mode: %1 (direct or lobby)").arg(value));
            }
            options.voice_mode = value;
        } else if (argument == QLatin1String("--voice-url")) {
            if (!VoiceFace::valid_base_url(value)) return failure(QStringLiteral("bad voice URL: %1").arg(value));
            options.voice_url = value;
        } else if (argument == QLatin1String("--database")) {
            if (!ServerDatabase::is_server_url(value)) {
                return failure(QStringLiteral("--database needs a postgresql:// address"));
            }
            options.database = value;
        } else if (argument == QLatin1String("--data")) {
            if (value.isEmpty()) return failure(QStringLiteral("--data needs a folder"));
            options.data_folder = value;
        } else if (argument == QLatin1String("--port")) {
            if (!parse_port(value, options.port)) return failure(QStringLiteral("bad port: %1").arg(value));
        } else {
            if (!parse_port(value, options.release_port)) return failure(QStringLiteral("bad port: %1").arg(value));
            release_given = true;
        }
    }
    if (!release_given) options.release_port = options.port == 0 || options.port == 65535 ? 0 : options.port + 1;
    return options;
}

}  // namespace kovrat::server
