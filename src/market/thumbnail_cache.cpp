/*
 * Replacing a key's picture keeps its place in the queue; a new key first pushes out the oldest
 * insertions.
 */
#include "market/thumbnail_cache.h"

namespace kovrat {

void ThumbnailCache::store(const QString &key, const QImage &image) {
    if (pictures.contains(key)) {
        pictures.insert(key, image);
        return;
    }
    while (order.size() >= CAPACITY) pictures.remove(order.takeFirst());
    order.append(key);
    pictures.insert(key, image);
}

}  // namespace kovrat
