/*
 * Drives the terms endpoint through one life of a document: read it, fail to accept it with wrong
 * bodies, accept it, then publish a successor. The steps share one server and store, so their
 * order matters: refusals come first, while nothing is recorded yet, and publishing comes last
 * because it makes the earlier version and digest stale.
 */
#include "server/accounts/account_face.h"
#include "server/account_server_test.h"

#include <QCryptographicHash>

namespace kovrat::server {
namespace {

class TermsFaceTest : public AccountServerTest {};

TEST_P(TermsFaceTest, AcceptanceNamesExactlyTheCurrentDocument) {
    const QVariantMap first = json(call("GET", "/terms", {}, &key));
    EXPECT_EQ(first.value("schema"), 1);
    EXPECT_EQ(first.value("accepted"), false);
    const QVariantMap terms = first.value("terms").toMap();
    // The digest is lowercase hex of SHA-256 over the body's UTF-8 bytes, so changing a single
    // character of the text changes it.
    EXPECT_EQ(terms.value("digest").toString().toLatin1(),
              QCryptographicHash::hash(terms.value("body").toString().toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString account = first.value("account").toString();
    const QString other = json(call("GET", "/terms", {}, &second_key)).value("account").toString();

    struct Case {
        const char *label;
        QVariantMap body;
        int status;
        const char *error;
    };
    const QString digest = terms.value("digest").toString();
    const qint64 version = terms.value("version").toLongLong();
    // Each 409 case alters one field and keeps the other two right, so that field alone must cause
    // the refusal.
    const Case cases[] = {
        {"another account", {{"account", other}, {"version", version}, {"digest", digest}}, 409, "TERMS_CHANGED"},
        {"older version", {{"account", account}, {"version", version + 1}, {"digest", digest}}, 409, "TERMS_CHANGED"},
        {"other digest", {{"account", account}, {"version", version}, {"digest", QString(64, u'0')}}, 409, "TERMS_CHANGED"},
        {"missing key", {{"account", account}, {"version", version}}, 400, "BAD_REQUEST"},
    };
    for (const Case &c : cases) {
        const ServerReply reply = post("/terms", c.body);
        EXPECT_EQ(reply.status, c.status) << c.label;
        EXPECT_EQ(reply.error_code(), c.error) << c.label;
    }
    EXPECT_EQ(json(call("GET", "/terms", {}, &key)).value("accepted"), false) << "nothing recorded";

    // Upper case here checks that the account's letter case does not matter.
    const ServerReply accepted = post("/terms", {{"account", account.toUpper()}, {"version", version}, {"digest", digest}});
    ASSERT_EQ(accepted.status, 200);
    EXPECT_EQ(json(accepted).value("accepted"), true);
    // Acceptance belongs to one account: the second key's stays unaccepted.
    EXPECT_EQ(json(call("GET", "/terms", {}, &second_key)).value("accepted"), false);

    // A new document asks again; accepting the old one is now refused.
    ASSERT_TRUE(server.account_face().store().publish_terms(QStringLiteral("Yeni sözleşme metni."), 1));
    const QVariantMap changed = json(call("GET", "/terms", {}, &key));
    EXPECT_EQ(changed.value("accepted"), false);
    EXPECT_EQ(changed.value("terms").toMap().value("version"), version + 1);
    // The same version and digest that got 200 above now get 409.
    EXPECT_EQ(post("/terms", {{"account", account}, {"version", version}, {"digest", digest}}).status, 409);
}

INSTANTIATE_TEST_SUITE_P(Storage, TermsFaceTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace kovrat::server
