/*
 * Runs the exchange in which a player reads and accepts the server's terms. open() records the
 * server, the account and a currency check, then send() fetches the state and _answered() either
 * reports acceptance or shows the document. Confirming in the dialog calls send() again, this time
 * with a choice, which posts it and returns through _answered() for a stricter check. One request
 * object serves both trips, and the recorded context is checked before sending and again when a
 * reply arrives.
 */
#include "menu/terms_client.h"

#include "kit/ui/app_style.h"
#include "online/identity/eos_identity.h"
#include "platform/http_request.h"
#include "platform/server_address.h"
#include "services/account_request.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QGridLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace kovrat {
namespace {

const QString REOPEN = QStringLiteral("Sözleşmeyi açmak için hesabına tekrar giriş yap.");
const QString NOT_FETCHED = QStringLiteral("Sözleşme alınamadı. Tekrar dene.");

}  // namespace

TermsClient::TermsClient(QWidget *parent_window, QObject *parent)
    : QObject(parent), window(parent_window), request(new HttpRequest(this)) {}

// The box belongs to the parent window, or to nobody, and so would outlive this object.
// deleteLater lets it finish an event it may still be handling.
TermsClient::~TermsClient() {
    request->cancel();
    if (shown) shown->deleteLater();
}

// Becomes null by itself once the box is destroyed, because `shown` is a QPointer.
QMessageBox *TermsClient::dialog() const {
    return shown.data();
}

bool TermsClient::busy() const {
    return request->busy();
}

// Accepts one exact shape, so the code after it can read the fields without further checks.
bool TermsClient::valid_response(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap state = value.toMap();
    // The size test together with the four named fields rules out extra keys. contains() is needed
    // for "terms" because its value may legitimately be null, which value() alone cannot tell from
    // a missing key.
    if (state.size() != 4 || !AccountRequest::whole(state.value("schema"), 1, 1) ||
        state.value("accepted").typeId() != QMetaType::Bool || !AccountRequest::hex(state.value("account"), 32, true) ||
        !state.contains("terms")) {
        return false;
    }
    const QVariant terms = state.value("terms");
    // A reply without a document makes sense only when the terms are already accepted; otherwise
    // there would be nothing to show the player.
    if (terms.isNull() || terms.typeId() == QMetaType::Nullptr) return state.value("accepted").toBool();
    if (terms.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap document = terms.toMap();
    const QVariant body = document.value("body");
    // The body limit counts UTF-8 bytes, not characters, so a letter such as "ş" counts as two.
    if (document.size() != 3 || !AccountRequest::whole(document.value("version"), 1, 2147483647) ||
        body.typeId() != QMetaType::QString || body.toString().trimmed().isEmpty() ||
        body.toString().toUtf8().size() > MAX_BODY_BYTES || document.value("digest").typeId() != QMetaType::QString) {
        return false;
    }
    // Hashes the body exactly as received, without the trimming used in the emptiness test. toHex
    // gives lowercase, so a digest in uppercase does not match.
    const QByteArray digest = QCryptographicHash::hash(body.toString().toUtf8(), QCryptographicHash::Sha256).toHex();
    return document.value("digest").toString().toLatin1() == digest;
}

// Tests the pointer before reading through it, and the callback before calling it, since calling
// an empty std::function throws.
bool TermsClient::context_valid(EOSIdentity *identity) const {
    return identity && !identity->actor_id.isEmpty() && identity->actor_id == expected_actor && is_current &&
           is_current(expected_origin);
}

void TermsClient::open(const QString &origin, EOSIdentity *identity, std::function<bool(const QString &)> current) {
    // Returns without a signal, so that a second call cannot overwrite the context of an exchange
    // still in progress.
    if (request->busy() || shown) return;
    if (!ServerAddress::valid(origin) || !identity || identity->actor_id.isEmpty()) {
        emit failed(REOPEN);
        return;
    }
    // These three must be set before send(), which begins by checking them.
    expected_origin = origin;
    expected_actor = identity->actor_id;
    is_current = std::move(current);
    send(identity);
}

// An empty `choice` fetches the state; a filled one posts an acceptance. A context that is no
// longer current ends the call without a signal.
void TermsClient::send(EOSIdentity *identity, const QVariantMap &choice) {
    if (!context_valid(identity)) return;
    QByteArray token = identity->copy_connect_token().toLatin1();
    if (token.isEmpty()) {
        emit failed(REOPEN);
        return;
    }
    // Each connection carries its own choice. Without this disconnect, the reply to a post would
    // also reach the handler left over from the fetch.
    disconnect(request, &HttpRequest::finished, this, nullptr);
    // The QPointer turns null if the identity is destroyed while the request is running, and
    // context_valid then rejects the reply.
    connect(request, &HttpRequest::finished, this,
            [this, who = QPointer<EOSIdentity>(identity), choice](const HttpReply &reply) { _answered(who, choice, reply); });
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_REPLY_BYTES;
    options.headers = HttpRequest::Headers::ACCOUNT;
    options.token = token;
    token.fill('\0');
    const QUrl url(expected_origin + QStringLiteral("/terms"));
    const bool started = choice.isEmpty()
                             ? request->get(url, options)
                             : request->post(url, QJsonDocument::fromVariant(choice).toJson(QJsonDocument::Compact), options);
    if (!started) emit failed(NOT_FETCHED);
}

void TermsClient::_answered(const QPointer<EOSIdentity> &who, const QVariantMap &choice, const HttpReply &reply) {
    // A reply for an earlier account or server is dropped without a signal.
    if (!context_valid(who.data())) return;
    const bool posted = !choice.isEmpty();
    // Tested before the body is parsed, so that a conflict gets its own message instead of the
    // general failure below.
    if (posted && reply.transferred() && reply.status == 409) {
        emit failed(QStringLiteral("Sözleşme veya hesap değişti. Güncel metni yeniden aç."));
        return;
    }
    const std::optional<QVariantMap> object = reply.json_object();
    if (!reply.ok(200) || !object || !valid_response(*object)) {
        emit failed(NOT_FETCHED);
        return;
    }
    // After a post the server must confirm the same account, version and digest that were sent.
    // Null terms pass valid_response but fail here, because they give an empty document. Account
    // ids are compared without regard to case.
    if (posted) {
        const QVariantMap document = object->value("terms").toMap();
        if (!object->value("accepted").toBool() ||
            object->value("account").toString().toLower() != choice.value("account").toString().toLower() ||
            document.isEmpty() || document.value("version").toLongLong() != choice.value("version").toLongLong() ||
            document.value("digest") != choice.value("digest")) {
            emit failed(QStringLiteral("Sözleşme kabulü doğrulanamadı. Tekrar dene."));
            return;
        }
    }
    if (object->value("accepted").toBool()) {
        emit accepted();
    } else {
        // Reached only after a fetch, since an unaccepted reply to a post has already returned.
        // valid_response ensures that a document is present.
        show_document(who.data(), *object);
    }
}

void TermsClient::show_document(EOSIdentity *identity, const QVariantMap &data) {
    if (shown) return;
    const QVariantMap document = data.value("terms").toMap();
    auto *box = new QMessageBox(QMessageBox::NoIcon,
                                QStringLiteral("Kullanıcı Sözleşmesi · Sürüm %1").arg(document.value("version").toLongLong()),
                                QString(), QMessageBox::NoButton, window);
    box->setObjectName(QStringLiteral("AcceptPublishedTerms"));
    box->setWindowModality(Qt::ApplicationModal);
    // Closing destroys the box, which clears `shown` and lets open() work again.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *confirm = box->addButton(QStringLiteral("KABUL EDİYORUM"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("VAZGEÇ"), QMessageBox::RejectRole);
    AppStyle::dialog(box, confirm->text(), QStringLiteral("VAZGEÇ"));
    // Only the server's text, as plain text, selectable.
    auto *text = new QPlainTextEdit(box);
    text->setObjectName(QStringLiteral("PublishedTermsDocument"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setPlainText(document.value("body").toString());
    QFont font = text->font();
    font.setPixelSize(20);
    text->setFont(font);
    // Puts the text in the box's own grid, across its full width.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) grid->addWidget(text, 0, 0, 1, grid->columnCount());
    QSize size(850, 580);
    if (const QScreen *screen = window ? window->screen() : nullptr) {
        // Keeps a margin to the screen's edges: an available area of 800 by 600 gives a box of 736
        // by 536, and a text minimum of 688 by 416 below.
        const QSize area = screen->availableGeometry().size() - QSize(64, 64);
        size = size.boundedTo(area);
    }
    // A message box fits itself to its layout's minimum whenever it is shown or laid out, over any size given
    // to the box: the document's own minimum is what makes the box that large (the buttons' row below it).
    text->setMinimumSize(size - QSize(48, 120));
    shown = box;
    // Captured from the data on display, so the post names what the player actually read.
    const QVariantMap choice{{"account", data.value("account")},
                             {"version", document.value("version").toLongLong()},
                             {"digest", document.value("digest")}};
    connect(box, &QMessageBox::buttonClicked, this, [this, box, confirm, choice, who = QPointer<EOSIdentity>(identity)](
                                                        QAbstractButton *pressed) {
        // Declining only closes the box; neither accepted nor failed is emitted.
        box->close();
        if (pressed == confirm) send(who.data(), choice);
    });
    box->show();
}

}  // namespace kovrat
