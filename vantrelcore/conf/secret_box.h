#pragma once
// Encrypts the secrets of the configuration files (proxy password, cloud keys, database
// connection texts) so that none is ever written in the clear. The key is 32 random bytes in
// a per-user key file that only its owner may read (0600); it is made on first use. Secrets
// are stored as "enc:v1:" followed by base64 of nonce, AES-256-GCM cipher text and tag.
// Thread-safe: the key is read once under a lock.

#include "vantrelcore/conf/conf_base.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

namespace vantrelcore {

class SecretBox {
public:
    static inline const QString PREFIX = QStringLiteral("enc:v1:");

    // key_file_path: the per-user key file, created with owner-only permissions when missing.
    explicit SecretBox(const QString &key_file_path);

    // The stored form of a secret; the empty text stays empty (nothing to hide).
    // Throws ConfError when the key cannot be made or read, or encryption fails.
    QString encrypt(const QString &plain_text) const;
    // The secret of a stored form. Throws ConfError when the text is not one of ours, the key
    // file is missing or damaged, the key differs from the one it was made with, or the text
    // was changed. Reading never makes a new key: that would orphan every stored secret.
    QString decrypt(const QString &stored_text) const;

    static bool is_encrypted(const QString &stored_text) { return stored_text.startsWith(PREFIX); }
    QString key_file_path() const { return _key_file_path; }

private:
    QByteArray _key(bool create) const;

    QString _key_file_path;
    mutable QMutex _mutex;
    mutable QByteArray _cached_key;
};

}  // namespace vantrelcore
