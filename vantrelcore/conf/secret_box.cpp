/*
 * Encrypts and decrypts short texts through OpenSSL's EVP calls, with one key kept in a file. Both
 * directions get that key from _key(), which caches it after the first good read, but encrypt()
 * alone lets it create a missing file. encrypt() packs nonce, cipher text and tag into one block
 * and decrypt() cuts that block at the same fixed sizes, so the two must change together. Failures
 * reach the caller as ConfError.
 */
#include "vantrelcore/conf/secret_box.h"
#include "vantrelcore/io/save_file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantrelcore {

namespace {

constexpr int KEY_BYTES = 32;
// The sizes of nonce and tag are part of the stored format: changing either makes every text
// already stored unreadable. A 5-byte secret gives 12 + 5 + 16 = 33 bytes, which is 44 base64
// characters after the prefix.
constexpr int NONCE_BYTES = 12;
constexpr int TAG_BYTES = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx new_ctx()
{
    // The smart pointer frees the context on every way out, including the throws in encrypt() and
    // decrypt().
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw ConfError(QStringLiteral("Could not start the cipher"));
    return ctx;
}

// Writes the new key so that no other user can ever read it, not even for a moment.
void write_new_key(const QString &path, const QByteArray &key)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        throw ConfError(QStringLiteral("Could not create the folder %1 for the key file").arg(dir));
#ifndef Q_OS_WIN
    const QByteArray native = QFile::encodeName(path);
    // The mode is given at creation, since a later change would leave a gap. O_EXCL makes the call
    // fail when the file already exists, so a key made by another process in the meantime is not
    // overwritten.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw ConfError(QStringLiteral("Could not create the key file %1").arg(path));
    const ssize_t written = ::write(fd, key.constData(), static_cast<size_t>(key.size()));
    // The key has to reach the disk before a secret encrypted with it is stored; losing it
    // afterwards would make that secret unreadable.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (written != key.size() || !synced) {
        // A leftover of the wrong size would be reported as damaged on each later read and would
        // block making a new key.
        QFile::remove(path);
        throw ConfError(QStringLiteral("Could not write the key file %1").arg(path));
    }
#else
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(key) != key.size() || !SaveFileUtil::commit(file))
        throw ConfError(QStringLiteral("Could not write the key file %1").arg(path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

}  // namespace

SecretBox::SecretBox(const QString &key_file_path) : _key_file_path(key_file_path) {}

// Returns the cached key or reads it from the file, making the file first when create is set. The
// lock is held throughout, so two threads using this object cannot both make a key. A failure
// leaves the cache empty, so a later call tries again, for example once the key file has been
// restored.
QByteArray SecretBox::_key(bool create) const
{
    QMutexLocker lock(&_mutex);
    if (!_cached_key.isEmpty())
        return _cached_key;
    if (!QFileInfo::exists(_key_file_path)) {
        if (!create)
            throw ConfError(QStringLiteral("The key file %1 is missing").arg(_key_file_path));
        QByteArray key(KEY_BYTES, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), KEY_BYTES) != 1)
            throw ConfError(QStringLiteral("Could not make a random key"));
        write_new_key(_key_file_path, key);
    }
    // A key made just now is also read back from the file, so it passes the same size check as an
    // old one before it is used.
    QFile file(_key_file_path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfError(QStringLiteral("Could not read the key file %1: %2").arg(_key_file_path, file.errorString()));
    const QByteArray key = file.readAll();
    if (key.size() != KEY_BYTES)
        throw ConfError(QStringLiteral("The key file %1 is damaged").arg(_key_file_path));
    // A key file copied or restored with looser permissions is closed again.
    const auto owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Qt may report the current user's access beside the owner's, so the two User flags are
    // tolerated; without them a file with mode 0600 would look too open.
    if ((file.permissions() & ~(owner_only | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        file.setPermissions(owner_only);
    _cached_key = key;
    return key;
}

QString SecretBox::encrypt(const QString &plain_text) const
{
    // Returning before _key() means that an empty secret does not create a key file.
    if (plain_text.isEmpty())
        return QString();
    const QByteArray key = _key(true);
    const QByteArray plain = plain_text.toUtf8();
    // GCM must not see the same nonce twice under one key, so each call draws a new one. The same
    // text encrypted twice therefore has two different stored forms, which cannot be compared for
    // equality.
    QByteArray nonce(NONCE_BYTES, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), NONCE_BYTES) != 1)
        throw ConfError(QStringLiteral("Could not make a random nonce"));
    CipherCtx ctx = new_ctx();
    // GCM output is as long as its input; the 16 extra bytes are only a margin, cut off by
    // truncate() below.
    QByteArray cipher(plain.size() + 16, '\0');
    int len = 0;
    int total = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *n = reinterpret_cast<const unsigned char *>(nonce.constData());
    auto *out = reinterpret_cast<unsigned char *>(cipher.data());
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce handed over.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_BYTES, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, n) != 1
        || EVP_EncryptUpdate(ctx.get(), out, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                             static_cast<int>(plain.size())) != 1)
        throw ConfError(QStringLiteral("Could not encrypt a secret"));
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), out + total, &len) != 1)
        throw ConfError(QStringLiteral("Could not encrypt a secret"));
    total += len;
    cipher.truncate(total);
    QByteArray tag(TAG_BYTES, '\0');
    // The tag covers the whole text and can be read only after the final step.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TAG_BYTES, tag.data()) != 1)
        throw ConfError(QStringLiteral("Could not encrypt a secret"));
    return PREFIX + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

QString SecretBox::decrypt(const QString &stored_text) const
{
    if (stored_text.isEmpty())
        return QString();
    if (!is_encrypted(stored_text))
        throw ConfError(QStringLiteral("A secret is not stored in its encrypted form"));
    const auto decoded = QByteArray::fromBase64Encoding(stored_text.mid(PREFIX.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Anything under 12 + 16 = 28 bytes cannot hold a nonce and a tag, and the cuts below rely on
    // that minimum.
    if (!decoded || decoded.decoded.size() < NONCE_BYTES + TAG_BYTES)
        throw ConfError(QStringLiteral("A stored secret is damaged"));
    const QByteArray &bytes = decoded.decoded;
    const QByteArray nonce = bytes.left(NONCE_BYTES);
    const QByteArray tag = bytes.right(TAG_BYTES);
    const QByteArray cipher = bytes.mid(NONCE_BYTES, bytes.size() - NONCE_BYTES - TAG_BYTES);
    const QByteArray key = _key(false);
    CipherCtx ctx = new_ctx();
    QByteArray plain(cipher.size() + 16, '\0');
    int len = 0;
    int total = 0;
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    // The tag is set before the final step, which compares it. Until then the bytes in plain are
    // unverified and must not leave this method.
    const bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_BYTES, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData())) == 1
        && EVP_DecryptUpdate(ctx.get(), out, &len, reinterpret_cast<const unsigned char *>(cipher.constData()),
                             static_cast<int>(cipher.size())) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG_BYTES, const_cast<char *>(tag.constData())) == 1;
    if (!ok)
        throw ConfError(QStringLiteral("A stored secret could not be decrypted"));
    total = len;
    if (EVP_DecryptFinal_ex(ctx.get(), out + total, &len) != 1)
        throw ConfError(QStringLiteral("A stored secret could not be decrypted: the key file differs or the text was changed"));
    total += len;
    plain.truncate(total);
    return QString::fromUtf8(plain);
}

}  // namespace vantrelcore
