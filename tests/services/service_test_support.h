#pragma once

#include "core/catalog/content_catalog.h"
#include "core/base/monotonic_clock.h"
#include "core/catalog/remote_market.h"
#include "platform/phone_os.h"
#include "server/document_signer.h"
#include "support/temp_data_dir.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kovrat::testing {

// A fresh data folder, no content installed, an empty market of the test's own, and the build tree's signing
// key, the pair of the key the client verifies with.
class SignedDocumentTest : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ContentCatalog::active.clear();
        ContentCatalog::last_result = QString::fromUtf8(ContentCatalog::NOT_CHECKED);
        if (!signer.load(server::DocumentSigner::default_key_file())) {
            GTEST_SKIP() << "no development signing key in this build tree";
        }
    }
    void TearDown() override {
        ContentCatalog::active.clear();
        PhoneOs::force(std::nullopt);
        TempDataDir::TearDown();
    }

    static QByteArray compact(const QVariantMap &value) {
        return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    }

    // A content payload that passes every rule, for `revision`.
    static QVariantMap content(qint64 revision) {
        return {{"schema", 1},           {"revision", revision},         {"min_client", 1},
                {"max_client", 100000},  {"announcement", "Yeni sezon"}, {"ball_palettes", QVariantMap()},
                {"arena_palettes", QVariantMap()}};
    }

    QByteArray envelope(const QVariantMap &payload) const { return signer.envelope(compact(payload)); }

    server::DocumentSigner signer;
    RemoteMarket remote_market;
};

}  // namespace kovrat::testing
