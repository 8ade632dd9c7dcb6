/*
 * Turns party actions into packets for the server and mirrors the party state it sends back. An
 * action changes nothing here: the new state arrives later as a party packet, which replaces
 * current after valid accepts it, while a refusal arrives as a party_error and becomes a text.
 * Losing the connection or binding another transport empties the state, and listeners learn of
 * each change through changed.
 */
#include "services/party_client.h"

#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"

#include <QSet>

namespace kovrat {

PartyClient::PartyClient(const CosmeticCatalog &cosmetics, QObject *parent) : QObject(parent), catalog(cosmetics) {}

PartyClient::~PartyClient() {
    disconnect(packet_link);
    disconnect(lost_link);
}

void PartyClient::bind(DedicatedTransport *provider) {
    // Binding the same transport again keeps the state; another one, or null, drops it, since it
    // belonged to the old connection.
    if (provider == bound) return;
    disconnect(packet_link);
    disconnect(lost_link);
    bound = provider;
    current.clear();
    if (provider) {
        packet_link = connect(provider, &ITransport::packet_received, this, &PartyClient::_received);
        lost_link = connect(provider, &ITransport::connection_lost, this, &PartyClient::_lost);
    }
    emit changed();
}

bool PartyClient::available() const { return bound && bound->is_authenticated; }

// The no-party state is a non-empty map with an empty id, so the id decides.
bool PartyClient::grouped() const { return !current.value(QStringLiteral("id")).toString().isEmpty(); }

bool PartyClient::action(const QString &kind, const QVariantMap &values) {
    if (!available()) return false;
    QVariantMap message = values;
    // Inserted after the copy, so a type in values cannot replace it.
    message.insert(QStringLiteral("type"), QStringLiteral("party_") + kind);
    return bound->send_packet(QString::fromLatin1(DedicatedTransport::SERVER), message, true) == NetError::OK;
}

QString PartyClient::error_text(const QString &code) {
    if (code == u"LEADER_REQUIRED") return QStringLiteral("Bu işlemi grup lideri yapabilir.");
    if (code == u"INVITE_EXPIRED") return QStringLiteral("Grup davetinin süresi doldu.");
    if (code == u"ACTOR_BUSY") return QStringLiteral("Önce mevcut maçtan veya odadan çık.");
    if (code == u"INVALID_MODE") return QStringLiteral("Grubuna uygun2v2 veya3v3 seç.");
    if (code == u"ALREADY_GROUPED") return QStringLiteral("Zaten bir gruptasın.");
    return GENERIC_ERROR;
}

bool PartyClient::valid(const QVariantMap &data, const CosmeticCatalog &catalog) {
    if (!Strict::exact_keys(data, {"type", "schema", "id", "leader", "locked", "mode", "members"})) return false;
    if (data.value("type") != QVariant(QStringLiteral("party")) || Strict::whole(data.value("schema"), 1, 1) != 1) {
        return false;
    }
    const QVariant id = data.value("id");
    const QVariant leader = data.value("leader");
    if (id.typeId() != QMetaType::QString || leader.typeId() != QMetaType::QString) return false;
    const std::optional<bool> locked = Strict::boolean(data.value("locked"));
    const std::optional<qint64> mode = Strict::whole(data.value("mode"), 2, 3);
    const std::optional<QVariantList> members = Strict::list(data.value("members"), 0, MAX_MEMBERS);
    if (!locked || !mode || !members) return false;
    // The no-party form still needs a mode of 2 or 3, but no members, no leader and no lock.
    if (id.toString().isEmpty()) return members->isEmpty() && leader.toString().isEmpty() && !*locked;
    // The mode caps the party: three members fit mode 3 and are refused for mode 2.
    if (!Strict::hex(id, 32) || members->isEmpty() || members->size() > *mode) return false;
    QSet<QString> actors;
    for (const QVariant &entry : *members) {
        const std::optional<QVariantMap> member = Strict::map(entry);
        if (!member || !Strict::exact_keys(*member, {"actor", "name", "skin", "ready"})) return false;
        const std::optional<QString> actor = Strict::text(member->value("actor"), 64, 1);
        // Actors must be unique, so that the leader id below names one member.
        if (!actor || actors.contains(*actor)) return false;
        actors.insert(*actor);
        if (!Strict::characters(member->value("name"), 24) || !catalog.valid_disk(member->value("skin")) ||
            !Strict::boolean(member->value("ready"))) {
            return false;
        }
    }
    return actors.contains(leader.toString());
}

void PartyClient::_received(const QString &sender, const QVariantMap &data) {
    if (sender != QLatin1String(DedicatedTransport::SERVER)) return;
    const QString type = data.value("type").toString();
    if (type == u"party") {
        // A malformed state is dropped whole and the last valid one stays.
        if (!valid(data, catalog)) return;
        current = data;
        emit changed();
    } else if (type == u"party_invite") {
        emit invited();
    } else if (type == u"party_error") {
        emit failed(error_text(data.value("code").toString()));
    }
}

// The transport stays bound, so a later party packet from it can fill the state again.
void PartyClient::_lost(const QString &) {
    current.clear();
    emit changed();
}

}  // namespace kovrat
