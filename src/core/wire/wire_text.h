#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace kovrat {

// A text being written piece by piece, for a writer that sends a typed record many times a second: a cursor into
// a buffer that grows by doubling, where a QByteArray append goes through its general insert on every piece.
class WireText {
public:
    explicit WireText(qsizetype reserve) : buffer(reserve, Qt::Uninitialized), at(buffer.data()), end(at + reserve) {}

    void append(char c) {
        if (at == end) _grow(1);
        *at++ = c;
    }
    void append(const char *text, qsizetype count) {
        if (end - at < count) _grow(count);
        std::memcpy(at, text, size_t(count));
        at += count;
    }
    void append(const char *text) { append(text, qsizetype(std::strlen(text))); }
    void append(const QByteArray &text) { append(text.constData(), text.size()); }
    // Room for `count` bytes at the cursor, to be written in place and then taken with advance().
    char *reserve(qsizetype count) {
        if (end - at < count) _grow(count);
        return at;
    }
    void advance(qsizetype count) { at += count; }

    qsizetype size() const { return at - buffer.constData(); }
    // The text written so far; the writer is spent.
    QByteArray take() {
        buffer.truncate(size());
        at = end = nullptr;
        return std::move(buffer);
    }

private:
    void _grow(qsizetype count) {
        const qsizetype used = size();
        qsizetype capacity = std::max<qsizetype>(64, buffer.size());
        while (capacity - used < count) capacity *= 2;
        buffer.resize(capacity);
        at = buffer.data() + used;
        end = buffer.data() + capacity;
    }

    QByteArray buffer;
    char *at;
    char *end;
};

}  // namespace kovrat
