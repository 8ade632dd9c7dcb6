/*
 * Keeps the five connection values in a file and uses them to log the device in. Both import paths
 * end in import_values, which validates before it writes; login reads the file back, checks it
 * again, then runs platform, device id and Connect login in that order. busy covers a login in
 * progress and platform_active the time from platform creation to shutdown, and either one blocks
 * an import. actor_id is set once the login has succeeded, and copy_connect_token gives nothing
 * until then.
 */
#include "online/identity/eos_identity.h"

#include "core/base/build_identity.h"
#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "core/sim/game_config.h"
#include "online/identity/eos_lifecycle.h"
#include "platform/online_services_binding.h"
#include "core/base/build_identity.h"

#include <QFile>
#include <QSysInfo>

namespace kovrat {

namespace {

bool valid_value(const QVariant &value) {
    // The type is tested first, so a number is refused instead of being turned into text.
    if (value.typeId() != QMetaType::QString) return false;
    const QString text = value.toString();
    return !text.trimmed().isEmpty() && text.size() <= EOSIdentity::MAX_VALUE_CHARACTERS &&
           !text.contains(u'\n') && !text.contains(u'\r');
}

}  // namespace

const QStringList EOSIdentity::CONFIG_KEYS = {QStringLiteral("product_id"), QStringLiteral("sandbox_id"),
                                              QStringLiteral("deployment_id"), QStringLiteral("client_id"),
                                              QStringLiteral("client_secret")};

// A binding made here is a child of this object; one passed in stays with its owner. services is a
// QPointer, so it turns null if that binding is destroyed, which is why login and
// copy_connect_token test it.
EOSIdentity::EOSIdentity(QObject *parent, OnlineServicesBinding *binding)
    : IIdentityProvider(parent), configuration_path(DataFolder::file(QStringLiteral("eos.cfg"))),
      services(binding ? binding : new OnlineServicesBinding(this)) {}

bool EOSIdentity::valid_configuration(const ConfigDocument &configuration) {
    const QString section = QString::fromLatin1(SECTION);
    for (const QString &key : CONFIG_KEYS) {
        // A missing key reads as the empty default, which valid_value refuses as blank, so
        // presence needs no test of its own.
        if (!valid_value(configuration.value(section, key, QString()))) return false;
    }
    return true;
}

bool EOSIdentity::valid_values(const QVariantMap &values) {
    for (const QString &key : CONFIG_KEYS) {
        if (!valid_value(values.value(key, QString()))) return false;
    }
    return true;
}

bool EOSIdentity::configuration_ready() const {
    ConfigDocument document;
    return document.load(configuration_path) == ConfigDocument::Error::OK && valid_configuration(document);
}

bool EOSIdentity::import_values(const QVariantMap &values) {
    // This refusal leaves status as it was; import_configuration sets its own text for the same
    // case before it gets here.
    if (busy || platform_active) return false;
    if (!valid_values(values)) return false;
    ConfigDocument document;
    for (const QString &key : CONFIG_KEYS) {
        document.set_value(QString::fromLatin1(SECTION), key, values.value(key).toString().trimmed());
    }
    // Written through a temporary file, synced and renamed: a crash leaves the old file or the new one.
    if (document.save(configuration_path) != ConfigDocument::Error::OK) {
        status = QStringLiteral("Bağlantı ayarı cihazın özel alanına kaydedilemedi.");
        return false;
    }
    // Set after each save, because the rename puts a new file in place.
    QFile::setPermissions(configuration_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    status = QStringLiteral("Bağlantı ayarı bu cihaza kaydedildi.");
    return true;
}

bool EOSIdentity::import_configuration(const QString &source) {
    if (busy || platform_active) {
        status = QStringLiteral("Bağlantı açıkken ayar değiştirilemez. Önce uygulamayı yeniden başlatın.");
        return false;
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        status = QStringLiteral("Seçilen bağlantı dosyası okunamadı.");
        return false;
    }
    // One byte past the limit is asked for: 8192 bytes are accepted, while a read of 8193 shows
    // the file is too long without loading the rest.
    QByteArray bytes = file.read(MAX_CONFIG_BYTES + 1);
    file.close();
    const QString refused = QStringLiteral("Bu dosya geçerli bir Kovrat bağlantı ayarı değil. Önceki ayar korundu.");
    ConfigDocument document;
    const bool parsed = bytes.size() <= MAX_CONFIG_BYTES && document.parse(QString::fromUtf8(bytes));
    bytes.fill('\0');
    if (!parsed || !valid_configuration(document)) {
        status = refused;
        return false;
    }
    QVariantMap values;
    for (const QString &key : CONFIG_KEYS) values.insert(key, document.value(QString::fromLatin1(SECTION), key));
    document.clear();
    return import_values(values);
}

void EOSIdentity::login(const QString &display_name) {
    if (busy || !services) return;
    ConfigDocument document;
    if (document.load(configuration_path) != ConfigDocument::Error::OK || !valid_configuration(document)) {
        status = QStringLiteral("Online bağlantı henüz hazır değil. Ana menüden internete bağlanmayı yeniden dene.");
        emit failed(status);
        return;
    }
    QVariantMap credentials{{QStringLiteral("product_name"), QStringLiteral("Kovrat")},
                            {QStringLiteral("product_version"), QString::fromLatin1(BuildIdentity::BUILD_VERSION)}};
    for (const QString &key : CONFIG_KEYS) {
        // Trimmed again because valid_value accepts surrounding blanks, and the file need not have
        // been written by import_values.
        credentials.insert(key, document.value(QString::fromLatin1(SECTION), key).toString().trimmed());
    }
    document.clear();
    // Every exit below has to lower busy again, or no later login or import gets through.
    busy = true;
    services->configure(false, 15.0);
    const bool created = services->platform_create(credentials);
    credentials.clear();
    if (!created) {
        busy = false;
        emit failed(QStringLiteral("EOS başlatılamadı; ürün/politika/Android SDK yapılandırmasını kontrol edin."));
        return;
    }
    // Stays true even if the device id or the login then fails, so shutdown still releases the
    // platform; until then imports are refused.
    platform_active = true;
    const int device = services->create_device_id(QSysInfo::productType() + u' ' + QSysInfo::currentCpuArchitecture());
    // Duplicate means the device already has an id from before, which serves as well as a new one.
    if (device != OnlineServicesBinding::SUCCESS && device != OnlineServicesBinding::DUPLICATE_NOT_ALLOWED) {
        busy = false;
        emit failed(QStringLiteral("EOS Device ID: ") + OnlineServicesBinding::result_name(device));
        return;
    }
    // Trimming comes before the cut, so leading blanks don't use up the 24 characters.
    if (!services->connect_login(display_name.trimmed().left(MAX_DISPLAY_NAME))) {
        busy = false;
        emit failed(QStringLiteral("EOS Connect giriş başarısız; client policy ve ağ erişimini kontrol edin."));
        return;
    }
    actor_id = services->product_user_id();
    busy = false;
    status = QStringLiteral("Profil hazır");
    services->set_relay_allowed(true);
    // Emitted last: a slot may ask for a token at once, and it finds actor_id set and busy
    // lowered.
    emit authenticated(actor_id);
}

QString EOSIdentity::copy_connect_token() {
    if (!platform_active || actor_id.isEmpty() || !services) return {};
    const QVariantMap copied = services->copy_id_token();
    if (copied.value(QStringLiteral("result")).toInt() != OnlineServicesBinding::SUCCESS) return {};
    // A token is handed out only if it belongs to the user that logged in.
    if (copied.value(QStringLiteral("product_user_id")).toString() != actor_id) return {};
    const QVariant token = copied.value(QStringLiteral("json_web_token"));
    if (token.typeId() != QMetaType::QString || token.toString().size() > MAX_TOKEN_CHARACTERS) return {};
    return token.toString();
}

int EOSIdentity::shutdown() {
    if (!platform_active) return OnlineServicesBinding::NOT_CONFIGURED;
    // Cleared first, so a second call returns NOT_CONFIGURED without reaching the binding.
    platform_active = false;
    actor_id.clear();
    return EOSLifecycle::shutdown(services);
}

}  // namespace kovrat
