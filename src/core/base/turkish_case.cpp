#include "core/base/turkish_case.h"

namespace kovrat {

QString TurkishCase::upper(const QString &text) {
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c != u'i' && c != u'ı') continue;
        // The stretch before a Turkish i goes through the general mapping, which also keeps surrogate pairs whole.
        result += text.mid(start, i - start).toUpper();
        result += c == u'i' ? QChar(u'İ') : QChar(u'I');
        start = i + 1;
    }
    result += text.mid(start).toUpper();
    return result;
}

}  // namespace kovrat
