#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

namespace kovrat {

// The market's rendered product pictures by thumbnail key, at most CAPACITY of them, dropping the first
// inserted when full. Reading a picture does not make it younger.
class ThumbnailCache {
public:
    static constexpr qsizetype CAPACITY = 128;

    bool contains(const QString &key) const { return pictures.contains(key); }
    // A null image when the key has no picture.
    QImage picture(const QString &key) const { return pictures.value(key); }
    void store(const QString &key, const QImage &image);
    qsizetype size() const { return order.size(); }
    // Keys from the oldest insertion to the newest.
    const QStringList &keys() const { return order; }

private:
    QStringList order;
    QHash<QString, QImage> pictures;
};

}  // namespace kovrat
