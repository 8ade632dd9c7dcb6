/*
 * Settles two environment variables that Qt reads at start-up, so both functions have to run
 * before the application object is built. A value already set in the environment is kept; only an
 * unset or empty one is filled in, and only on Linux.
 */
#include "platform/headless_platform.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kovrat {

bool HeadlessPlatform::prepare() {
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

void HeadlessPlatform::ensure_runtime_folder() {
#if defined(Q_OS_LINUX)
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        return;
    }
    // For user id 1000 and /tmp this is /tmp/kovrat-runtime-1000. The result of mkdir is not
    // needed: a folder left by an earlier run makes it fail, and the checks below decide in both
    // cases.
    const QByteArray folder = QDir::tempPath().toLocal8Bit() + "/kovrat-runtime-" + QByteArray::number(getuid());
    ::mkdir(folder.constData(), 0700);
    // Only a folder of our own that nobody else can read is taken; otherwise Qt's own fallback stands.
    struct stat facts {};
    // lstat does not follow symbolic links, so a link under this name fails the S_ISDIR test.
    if (::lstat(folder.constData(), &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == getuid() &&
        (facts.st_mode & 0777) == 0700) {
        qputenv("XDG_RUNTIME_DIR", folder);
    }
#endif
}

}  // namespace kovrat
