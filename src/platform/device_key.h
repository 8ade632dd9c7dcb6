#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace kovrat {

// The device's own key pair (ECDSA P-256): the whole of its online identity. Kept as a PEM file in the user data
// folder, private to the application, created once and written crash-safe; a new device is a new key and so a
// new player. Nobody can act as this device's actor without the file.
class DeviceKey {
public:
    DeviceKey();
    ~DeviceKey();
    DeviceKey(DeviceKey &&) noexcept;
    DeviceKey &operator=(DeviceKey &&) noexcept;

    // Reads the key at `path`, or makes a new one and saves it there when no file exists. A file that holds a
    // private key of another kind or curve than P-256 is unusable: it is logged, moved aside under a dated name
    // beside it (kept, never deleted) and a new key takes its place. False when the file exists but holds no
    // key at all or cannot be read (it is left as it is), or when a new key cannot be saved.
    bool load_or_create(const QString &path);
    bool valid() const;
    // The public key as DER SubjectPublicKeyInfo in its canonical form (named curve, uncompressed point).
    QByteArray public_der() const;
    // An ES256 signature of `data`: r and s, 32 bytes each, s in its low form (at most half the curve order).
    // Empty on failure.
    QByteArray sign(const QByteArray &data) const;

    // The actor id of a public key: the first 32 hex digits of SHA-256 of its DER form.
    static QString actor_of(const QByteArray &public_der);

private:
    struct Key;
    std::unique_ptr<Key> key;
};

}  // namespace kovrat
