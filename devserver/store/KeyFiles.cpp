/*
 * Keeps two secrets in files: an admin token of random hex and an Ed25519 signing key. Both are
 * made on first use through writeSecretFile, which writes "<path>.new" with mode 0600, syncs it
 * and renames it over the target, and read on later starts through readSecretFile, which first
 * narrows permissions that let others read. UpdateSigner holds only the secret key in memory,
 * derives the public key from it on demand, rewrites "<path>.pub" on every load, and wipes the key
 * when destroyed.
 */
#include "store/KeyFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    // Loops because write may store fewer bytes than asked; an interrupted call (EINTR) is
    // retried, while any other error or a zero-byte write ends with false.
    bool writeAll(int fd, const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // Writes a new file that only its owner can read. The content goes to a
    // temporary name first, so no one ever finds a half-written secret.
    bool writeSecretFile(const QString &path, const QByteArray &content, QString &error)
    {
        const QByteArray target = QFile::encodeName(path);
        const QByteArray temporary = target + ".new";
        ::unlink(temporary.constData());
        // O_EXCL refuses a name that already exists, a symbolic link included; fchmod below sets
        // 0600 again because the umask can change the mode given to open.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = u"cannot create "_s + path + u": "_s + QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        // The data is synced before the rename, so the name only ever points at a complete file.
        const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
        ::close(fd);
        // On any failure the temporary is removed and an existing target is left as it was.
        if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
            error = u"cannot write "_s + path + u": "_s + QString::fromLocal8Bit(strerror(errno));
            ::unlink(temporary.constData());
            return false;
        }
        return true;
    }

    // Reads a secret file; one that others could read is closed to them first.
    bool readSecretFile(const QString &path, QByteArray &content, QString &error)
    {
        const QByteArray name = QFile::encodeName(path);
        struct stat info
        {
        };
        // Any group or other permission bit (mask 077) counts as readable by others; when stat
        // fails the check is skipped and the open below reports the error.
        if (::stat(name.constData(), &info) == 0 && (info.st_mode & 077) != 0) {
            QTextStream(stderr) << path
                                << " could be read by others; it is now for its owner only\n";
            if (::chmod(name.constData(), 0600) != 0) {
                error = u"cannot restrict "_s + path;
                return false;
            }
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = u"cannot read "_s + path + u": "_s + file.errorString();
            return false;
        }
        // Surrounding whitespace, such as the newline the writers add, is stripped.
        content = file.readAll().trimmed();
        return true;
    }

} // namespace

bool loadOrCreateAdminToken(const QString &path, QByteArray &token, QString &error)
{
    if (!QFileInfo::exists(path)) {
        // First start: 32 random bytes become 64 hex characters, saved with a trailing newline.
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        token = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
        return writeSecretFile(path, token + '\n', error);
    }
    if (!readSecretFile(path, token, error))
        return false;
    // A file holding fewer than 32 characters is refused rather than replaced, so a damaged file
    // never quietly changes the token.
    if (token.size() < 32) {
        error = path + u" holds no admin token; remove it to make a new one"_s;
        return false;
    }
    return true;
}

bool sameToken(const QByteArray &sent, const QByteArray &token)
{
    // An empty real token never matches, not even an empty sent one; lengths are compared first
    // because sodium_memcmp compares a fixed number of bytes.
    return !token.isEmpty() && sent.size() == token.size()
        && sodium_memcmp(sent.constData(), token.constData(), size_t(token.size())) == 0;
}

UpdateSigner::~UpdateSigner()
{
    // Overwrites the key bytes so the secret does not stay in freed memory.
    sodium_memzero(secretKey_.data(), size_t(secretKey_.size()));
}

bool UpdateSigner::loadOrCreate(const QString &path, QString &error)
{
    if (!QFileInfo::exists(path)) {
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        // Only the secret key is kept: a libsodium Ed25519 secret key contains what publicKey()
        // needs, so the generated public half is not stored here.
        secretKey_.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(publicKey, reinterpret_cast<unsigned char *>(secretKey_.data()));
        if (!writeSecretFile(path, secretKey_.toBase64() + '\n', error))
            return false;
    } else {
        QByteArray text;
        if (!readSecretFile(path, text, error))
            return false;
        secretKey_ = QByteArray::fromBase64(text);
        // Encoding the decoded bytes again and comparing with the text rejects input that
        // fromBase64 decodes leniently, so only the exact base64 of 64 bytes is accepted.
        if (secretKey_.size() != crypto_sign_SECRETKEYBYTES || secretKey_.toBase64() != text) {
            error = path + u" is not the base64 of a 64-byte Ed25519 secret key"_s;
            return false;
        }
    }
    // The public key is no secret, so it is written with plain QFile rather than writeSecretFile;
    // rewriting it at every load keeps it in step with the key just loaded or made.
    QFile pub(path + u".pub"_s);
    if (!pub.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || pub.write(publicKey().toBase64() + '\n') < 0 || !pub.flush()) {
        error = u"cannot write "_s + pub.fileName() + u": "_s + pub.errorString();
        return false;
    }
    return true;
}

QByteArray UpdateSigner::publicKey() const
{
    QByteArray key(crypto_sign_PUBLICKEYBYTES, '\0');
    // Derived from the secret key on each call; needs a successful loadOrCreate first, so that
    // secretKey_ holds 64 bytes.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(key.data()),
        reinterpret_cast<const unsigned char *>(secretKey_.constData()));
    return key;
}

QByteArray UpdateSigner::sign(const QByteArray &data) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    // A detached signature always has crypto_sign_BYTES (64) bytes, so the length output is not
    // needed and is passed as nullptr.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
        reinterpret_cast<const unsigned char *>(data.constData()),
        static_cast<unsigned long long>(data.size()),
        reinterpret_cast<const unsigned char *>(secretKey_.constData()));
    return signature;
}

} // namespace devserver
