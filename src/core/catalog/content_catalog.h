#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace kovrat {

// The content document in use (`ContentPayload`): a short announcement for the home menu and replacement
// colour palettes for the built-in balls ("ball_palettes", 2 colours each) and stadiums ("arena_palettes",
// 4 colours each). Process-wide and static; only the content update writes it, after verifying the signed
// document in full.
class ContentCatalog {
public:
    static constexpr const char *NOT_CHECKED = "Henüz kontrol edilmedi";

    // The verified document, empty when none.
    static QVariantMap active;
    // The status text of the last content check.
    static QString last_result;

    // "revision" of the active document as a whole number, 0 when there is none.
    static qint64 revision();
    // The colours of active[category][id] ("ball_palettes" or "arena_palettes"); empty when absent or when an
    // entry is not a list of colours of six hexadecimal digits.
    static QList<QColor> colors(const QString &category, const QString &id);
    // "announcement" of the active document, "" when none.
    static QString announcement();
};

}  // namespace kovrat
