#pragma once

#include <QByteArray>

#include <openssl/evp.h>

namespace kovrat::testing {

// An RSA key pair made inside the test process, to sign market catalogues the way the game server does.
class TestSigningKey {
public:
    explicit TestSigningKey(int bits = 2048, unsigned long exponent = 65537);
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    // One 2048-bit pair shared by the tests of a run (key generation is slow).
    static const TestSigningKey &shared();

    QByteArray public_pem() const;
    // RSASSA-PKCS1-v1_5 with SHA-256 over `data`; with `pss`, the other RSA padding (RSASSA-PSS) instead.
    QByteArray sign(const QByteArray &data, bool pss = false) const;

private:
    EVP_PKEY *key = nullptr;
};

}  // namespace kovrat::testing
