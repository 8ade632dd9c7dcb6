#pragma once

#include <QString>

namespace kovrat {

// The per-user data folder: the platform's application data location, or KOVRAT_DATA_DIR when that is set
// (tests point it at a temporary folder).
class DataFolder {
public:
    static constexpr const char *OVERRIDE_VARIABLE = "KOVRAT_DATA_DIR";

    // The folder's absolute path, created when missing.
    static QString path();
    // The absolute path of a file or subfolder inside it.
    static QString file(const QString &name);
};

}  // namespace kovrat
