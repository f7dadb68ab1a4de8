/*
 * Makes two separate certificate chains in memory with OpenSSL: a root that signs the node's
 * server certificate, and an application CA that signs the user certificate. Each CA is made
 * before its leaf, which needs the CA's certificate for the issuer name and the CA's key for the
 * signature. The results are copied out as PEM text and nothing is kept between calls, so each
 * call yields new keys. A failed check() throws, and the smart pointers free what was made so far.
 */
#include "vantrelcore/cloud/ssl_session_manager.h"

#include "vantrelcore/core_def.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace vantrelcore {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char *what)
{
    if (!ok)
        throw VTLError(QStringLiteral("Could not make the node's certificates (%1)").arg(QString::fromLatin1(what)));
}

Key make_key()
{
    Key key(EVP_RSA_gen(2048), &EVP_PKEY_free);
    check(key != nullptr, "key");
    return key;
}

void add_extension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext() stores its own copy, so the extension made here must still be freed.
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `common_name`, signed by the issuer (itself when none).
Cert make_cert(EVP_PKEY *key, const char *common_name, bool is_ca, X509 *issuer, EVP_PKEY *issuer_key)
{
    Cert cert(X509_new(), &X509_free);
    check(cert != nullptr, "certificate");
    // X.509 counts versions from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clears the top bit so that the serial number is not negative, as X.509 requires: a first
    // byte of 0xf3 becomes 0x73.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starts one minute in the past, so that a peer whose clock is slightly slow still accepts a
    // certificate made just now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Vantrel"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(common_name), -1, -1, 0);
    // Without an issuer the certificate signs itself, so its subject name must be complete before
    // it is copied as the issuer name.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    add_extension(cert.get(), signer, NID_basic_constraints, is_ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, is_ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
    // Signing comes last because the signature covers the fields and extensions set above.
    check(X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signature");
    return cert;
}

QByteArray to_pem(X509 *cert)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "PEM");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The memory belongs to bio, so the bytes are copied before bio is freed on return.
    return QByteArray(data, static_cast<qsizetype>(size));
}

QByteArray key_to_pem(EVP_PKEY *key)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // No cipher is given, so the PEM text holds the private key unencrypted.
    check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

}  // namespace

SSLPackage SSLSessionManager::get_final_package() const
{
    const Key root_key = make_key();
    const Cert root = make_cert(root_key.get(), "Vantrel node root CA", true, nullptr, nullptr);
    const Key server_key = make_key();
    const Cert server = make_cert(server_key.get(), "Vantrel node", false, root.get(), root_key.get());
    const Key app_ca_key = make_key();
    const Cert app_ca = make_cert(app_ca_key.get(), "Vantrel application CA", true, nullptr, nullptr);
    const Key user_key = make_key();
    const Cert user = make_cert(user_key.get(), "Vantrel application user", false, app_ca.get(), app_ca_key.get());
    // The order must follow the fields of SSLPackage: all are QByteArray, so a swapped pair would
    // still compile.
    return SSLPackage{to_pem(server.get()), key_to_pem(server_key.get()), to_pem(app_ca.get()), to_pem(root.get()), to_pem(user.get())};
}

}  // namespace vantrelcore
