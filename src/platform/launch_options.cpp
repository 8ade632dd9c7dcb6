/*
 * Turns the user's arguments into one LaunchOptions value and supplies the texts that go with it.
 * Parsing only records what was asked; it prints nothing and starts nothing, so the caller acts on
 * `action`. Arguments are read from left to right, and the first help, version or refused argument
 * ends the reading.
 */
#include "platform/launch_options.h"

#include "platform/server_address.h"

namespace kovrat {

LaunchOptions LaunchOptions::parse(const QStringList &arguments) {
    LaunchOptions options;
    // Order decides the outcome: "--help --bogus" asks for help, while "--bogus --help" refuses
    // "--bogus". A repeated option keeps its last value, so "--smoke-team 2 --smoke-team 4" gives
    // 4.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.action = Action::Help;
            return options;
        }
        if (argument == QLatin1String("--version")) {
            options.action = Action::Version;
            return options;
        }
        if (argument == QLatin1String("--smoke-training")) {
            options.smoke_training = true;
            continue;
        }
        if (argument == QLatin1String("--smoke-return")) {
            options.smoke_return = true;
            continue;
        }
        // A missing, non-numeric or out-of-range value does not stop here but falls through to the
        // refusal below. "--smoke-team 5" sets 5 and skips the value; "--smoke-team 6" is refused.
        if (argument == QLatin1String("--smoke-team") && i + 1 < arguments.size()) {
            bool number = false;
            const int team = arguments[i + 1].toInt(&number);
            if (number && team >= 1 && team <= MAX_SMOKE_TEAM) {
                options.smoke_team = team;
                ++i;
                continue;
            }
        }
        if (argument == QLatin1String("--smoke-online")) {
            options.smoke_online = true;
            continue;
        }
        // The address is checked before it is consumed, so an invalid one also ends in the refusal
        // and `server` never holds it.
        if (argument == QLatin1String("--server") && i + 1 < arguments.size() && ServerAddress::valid(arguments[i + 1])) {
            options.server = arguments[++i];
            continue;
        }
        options.action = Action::Refuse;
        // Options that take a value are quoted together with it, so the user sees what was wrong:
        // "--smoke-team 6" rather than "--smoke-team". With nothing after the option, its name
        // stands alone.
        const bool takes_value = argument == QLatin1String("--server") || argument == QLatin1String("--smoke-team");
        options.refused = takes_value && i + 1 < arguments.size()
                              ? argument + QLatin1Char(' ') + arguments[i + 1]
                              : argument;
        return options;
    }
    return options;
}

// The range and default of --smoke-team are written out by hand here, so they must be changed
// together with MAX_SMOKE_TEAM and `smoke_team`.
QString LaunchOptions::usage() {
    return QStringLiteral(
        "Kullanım: kovrat [seçenek]\n"
        "  --smoke-training  açılışta botlarla bir antrenman maçı başlatır (ekran olmadan da çalışır)\n"
        "  --smoke-return    --smoke-training ile: maçtan birkaç saniye sonra ayrılıp ana menüye döner\n"
        "  --smoke-team N    --smoke-training ile: her takımdaki oyuncu sayısı (1-5, varsayılan 1)\n"
        "  --smoke-online    hızlı maç yolunu ekransız oynar: giriş, 1v1 arama, kabul, 10 sn maç, çıkış\n"
        "  --server ADRES    oyun sunucusu olarak bunu kullanır (https://alan veya http://127.0.0.1:port)\n"
        "  --version         sürümü yazar\n"
        "  --help            bu yardımı yazar\n"
        "Oyunun verileri kullanıcı veri klasöründedir; KOVRAT_DATA_DIR başka bir klasör seçer.\n");
}

QString LaunchOptions::version_line(const QString &version, const QString &build_type) {
    // Both values go into one arg() call, so a percent sign followed by a digit inside the version
    // is not taken for a placeholder. An empty build type shows as "(-)".
    return QStringLiteral("kovrat %1 (%2)").arg(version, build_type.isEmpty() ? QStringLiteral("-") : build_type);
}

QString LaunchOptions::no_display_line() {
    return QStringLiteral(
        "KOVRAT: ekran yok (DISPLAY ve WAYLAND_DISPLAY boş), oyun penceresi açılamaz; ekran olmadan yalnızca "
        "--smoke-training ve --smoke-online çalışır.");
}

}  // namespace kovrat
