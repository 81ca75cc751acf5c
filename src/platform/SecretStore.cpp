/*
 * Stores, reads and deletes named secrets either through QtKeychain jobs under the service name
 * from ServiceName or in a JSON object file at SecretFilePath. Every public call takes the
 * recursive secretMutex, asks BackendLocked which store to use, then runs the keyring helpers or a
 * read-modify-write of the whole file. The choice is cached in chosenBackend until
 * ResetSecretBackendChoice clears it, except under a moved home, where the file is picked on each
 * call without caching.
 */
#include "platform/SecretStore.h"

#include "platform/Folders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryFile>
#include <QtCore/QTimer>
#include <cstdio>
#include <optional>
#include <qt6keychain/keychain.h>

namespace pintaro {
namespace {

    // The probe waits less than real reads and writes, so a keyring that never answers holds up
    // the first deciding call by three seconds before the file is chosen.
    constexpr int kProbeTimeoutMs = 3000;
    constexpr int kJobTimeoutMs = 10000;

    // Recursive: a keyring job runs a local event loop, in which a handler on
    // the same thread may ask for a secret too.
    QRecursiveMutex secretMutex;
    // Empty until the first call that gets past the moved-home check decides; then it stays set
    // for the process unless reset.
    std::optional<SecretBackend> chosenBackend;

    QString ServiceName()
    {
        return QStringLiteral("Pintaro");
    }

    // Runs a keyring job to its end, or until the time is up. A job that is
    // still running then is left to delete itself when it finishes.
    bool RunJob(QKeychain::Job *job, int timeoutMs)
    {
        // The job must outlive the run so the caller can still read its error; after a finished
        // run the caller deletes it.
        job->setAutoDelete(false);
        QEventLoop loop;
        bool finished = false;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        job->start();
        // Skips the loop when the job already finished inside start(), since quitting a loop that
        // has not begun would not stop a later exec.
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // On timeout the job is cut off from the loop that is about to be destroyed and set to
        // delete itself, so callers return without touching it again.
        if (!finished) {
            QObject::disconnect(job, nullptr, &loop, nullptr);
            job->setAutoDelete(true);
        }
        return finished;
    }

    bool SessionBusReachable()
    {
        // Either an explicit bus address or a socket at $XDG_RUNTIME_DIR/bus counts as reachable;
        // the bus itself is not contacted here.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return true;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
    }

    SecretBackend ProbeBackend()
    {
        const QString forced = qEnvironmentVariable("PINTARO_SECRET_BACKEND").toLower();
        if (forced == QLatin1StringView("file"))
            return SecretBackend::File;
        if (forced == QLatin1StringView("keyring"))
            return SecretBackend::Keyring;
        // Without an application there is no event loop to run a job, and without a session bus
        // there is no keyring to ask.
        if (QCoreApplication::instance() == nullptr || !SessionBusReachable())
            return SecretBackend::File;
        auto *job = new QKeychain::ReadPasswordJob(ServiceName());
        job->setKey(QStringLiteral("availability-probe"));
        if (!RunJob(job, kProbeTimeoutMs))
            return SecretBackend::File;
        // EntryNotFound still means the keyring answered, so it counts as available; any other
        // error, like a timeout, falls back to the file.
        const QKeychain::Error error = job->error();
        delete job;
        return error == QKeychain::NoError || error == QKeychain::EntryNotFound
            ? SecretBackend::Keyring
            : SecretBackend::File;
    }

    SecretBackend BackendLocked()
    {
        // Under a moved home (tests, portable runs) secrets stay in that home
        // too, unless the keyring is asked for by name.
        if (!PintaroHome().isEmpty()
            && qEnvironmentVariable("PINTARO_SECRET_BACKEND").toLower()
                != QLatin1StringView("keyring"))
            return SecretBackend::File;
        if (!chosenBackend)
            chosenBackend = ProbeBackend();
        return *chosenBackend;
    }

    // --- the user-only file -------------------------------------------------

    QJsonObject ReadSecretFile()
    {
        // A missing or unreadable file, or content that is not a JSON object, reads as an empty
        // object.
        QFile file(SecretFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    bool WriteSecretFile(const QJsonObject &secrets)
    {
        const QString target = SecretFilePath();
        // The temporary file is made in the target's own folder so that rename replaces the target
        // within one file system and a reader sees either the old content or the new.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return false;
        QTemporaryFile temp(target + QStringLiteral(".XXXXXX")); // created with mode 0600
        temp.setAutoRemove(true);
        if (!temp.open())
            return false;
        const QByteArray data = QJsonDocument(secrets).toJson(QJsonDocument::Compact);
        if (temp.write(data) != data.size() || !temp.flush())
            return false;
        temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        temp.close();
        // If the rename fails, auto-remove deletes the temporary file when temp goes out of scope.
        if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                QFile::encodeName(target).constData())
            != 0)
            return false;
        // The temporary name no longer exists after the rename, so auto-remove is switched off.
        temp.setAutoRemove(false);
        return true;
    }

    // --- the keyring --------------------------------------------------------

    bool KeyringStore(const QString &name, const QString &value)
    {
        auto *job = new QKeychain::WritePasswordJob(ServiceName());
        job->setKey(name);
        job->setTextData(value);
        if (!RunJob(job, kJobTimeoutMs))
            return false;
        const bool ok = job->error() == QKeychain::NoError;
        delete job;
        return ok;
    }

    QString KeyringRead(const QString &name)
    {
        auto *job = new QKeychain::ReadPasswordJob(ServiceName());
        job->setKey(name);
        if (!RunJob(job, kJobTimeoutMs))
            return {};
        // Any error, a missing entry included, reads as empty text.
        QString value = job->error() == QKeychain::NoError ? job->textData() : QString();
        delete job;
        return value;
    }

    bool KeyringDelete(const QString &name)
    {
        auto *job = new QKeychain::DeletePasswordJob(ServiceName());
        job->setKey(name);
        if (!RunJob(job, kJobTimeoutMs))
            return false;
        const QKeychain::Error error = job->error();
        delete job;
        // A missing entry counts as deleted.
        return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    }

} // namespace

QString SecretFilePath()
{
    return ConfigFolder() + QStringLiteral("/secrets");
}

SecretBackend ActiveSecretBackend()
{
    QMutexLocker lock(&secretMutex);
    return BackendLocked();
}

void ResetSecretBackendChoice()
{
    QMutexLocker lock(&secretMutex);
    chosenBackend.reset();
}

bool StoreSecret(const QString &name, const QString &value)
{
    QMutexLocker lock(&secretMutex);
    if (BackendLocked() == SecretBackend::Keyring)
        return KeyringStore(name, value);
    // The whole object is read, changed in one key and written back, all under the mutex, so two
    // stores in this process cannot lose each other's change.
    QJsonObject secrets = ReadSecretFile();
    secrets.insert(name, value);
    return WriteSecretFile(secrets);
}

QString ReadSecret(const QString &name)
{
    QMutexLocker lock(&secretMutex);
    if (BackendLocked() == SecretBackend::Keyring)
        return KeyringRead(name);
    return ReadSecretFile().value(name).toString();
}

bool DeleteSecret(const QString &name)
{
    QMutexLocker lock(&secretMutex);
    if (BackendLocked() == SecretBackend::Keyring)
        return KeyringDelete(name);
    QJsonObject secrets = ReadSecretFile();
    // Nothing to delete: success is reported without rewriting the file.
    if (!secrets.contains(name))
        return true;
    secrets.remove(name);
    return WriteSecretFile(secrets);
}

} // namespace pintaro
