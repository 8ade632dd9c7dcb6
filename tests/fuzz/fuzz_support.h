#pragma once

// Shared pieces of the fuzz targets: each target is one LLVMFuzzerTestOneInput over outside bytes.
#include <QByteArray>
#include <QJsonDocument>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace kovrat::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The input read as JSON, as the program's readers take it: an invalid QVariant when it is not JSON.
inline QVariant json(const uint8_t *data, size_t size) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes(data, size), &error);
    return error.error == QJsonParseError::NoError ? document.toVariant() : QVariant();
}

// A broken property is a finding: stop at once so the fuzzer keeps the input.
inline void require(bool property) {
    if (!property) {
        std::abort();
    }
}

// A user data folder of the fuzzer's own, for the readers that take their files from it.
void use_temporary_data_folder();

}  // namespace kovrat::fuzz
