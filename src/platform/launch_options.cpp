#include "platform/launch_options.h"

namespace kovrat {

LaunchOptions LaunchOptions::parse(const QStringList &arguments) {
    LaunchOptions options;
    for (const QString &argument : arguments) {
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
        options.action = Action::Refuse;
        options.refused = argument;
        return options;
    }
    return options;
}

QString LaunchOptions::usage() {
    return QStringLiteral(
        "Kullanım: kovrat [seçenek]\n"
        "  --smoke-training  açılışta botlarla bir antrenman maçı başlatır (ekran olmadan da çalışır)\n"
        "  --version         sürümü yazar\n"
        "  --help            bu yardımı yazar\n"
        "Oyunun verileri kullanıcı veri klasöründedir; KOVRAT_DATA_DIR başka bir klasör seçer.\n");
}

QString LaunchOptions::version_line(const QString &version, const QString &build_type) {
    return QStringLiteral("kovrat %1 (%2)").arg(version, build_type.isEmpty() ? QStringLiteral("-") : build_type);
}

QString LaunchOptions::no_display_line() {
    return QStringLiteral(
        "KOVRAT: ekran yok (DISPLAY ve WAYLAND_DISPLAY boş), oyun penceresi açılamaz; ekran olmadan yalnızca "
        "--smoke-training çalışır: botlarla bir maç oynar ve çıkar.");
}

}  // namespace kovrat
