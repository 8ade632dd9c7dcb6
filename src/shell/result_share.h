#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

namespace kovrat {

// The shareable picture of a finished match and the text that goes with it. Without the phone's share sheet
// the picture is kept as "kovrat-result.png" in the user data folder.
class ResultShare {
public:
    static constexpr const char *FILE_NAME = "kovrat-result.png";
    static constexpr int WIDTH = 1080;
    static constexpr int HEIGHT = 600;

    // The four-line share text of a LastResult; empty for an empty result.
    static QString text(const QVariantMap &last_result);
    // The 1080 x 600 card of a JournalEntry, drawn by the match screen's ResultShareCard.
    static QImage render(const QVariantMap &entry);
    // Writes the picture as PNG crash-safely; false when it cannot be written.
    static bool save(const QImage &picture, const QString &path);
};

}  // namespace kovrat
