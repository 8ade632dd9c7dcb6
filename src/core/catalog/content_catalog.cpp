/*
 * Reads single values out of the shared active document, checking type and range at each read. A
 * missing or malformed value becomes 0, an empty list or an empty string, so callers need no error
 * path.
 */
#include "core/catalog/content_catalog.h"

#include "core/catalog/color_hex.h"
#include "core/base/strict.h"

namespace kovrat {

QVariantMap ContentCatalog::active;
QString ContentCatalog::last_result = QString::fromUtf8(ContentCatalog::NOT_CHECKED);

qint64 ContentCatalog::revision() {
    // 0 can stand for "none" because the lowest revision accepted is 1.
    return Strict::whole(active.value(QStringLiteral("revision")), 1, 2147483647).value_or(0);
}

QList<QColor> ContentCatalog::colors(const QString &category, const QString &id) {
    const std::optional<QVariantMap> palettes = Strict::map(active.value(category));
    if (!palettes) return {};
    const std::optional<QVariantList> entries = Strict::list(palettes->value(id), 1, 4);
    if (!entries) return {};
    QList<QColor> out;
    for (const QVariant &entry : *entries) {
        const std::optional<QString> text = Strict::text(entry, 6, 6);
        const std::optional<QColor> color = text ? ColorHex::parse(*text) : std::nullopt;
        // One bad entry drops the whole palette, so a caller never gets a shortened one.
        if (!color) return {};
        out.append(*color);
    }
    return out;
}

QString ContentCatalog::announcement() {
    return Strict::display_text(active.value(QStringLiteral("announcement")), 120).value_or(QString());
}

}  // namespace kovrat
