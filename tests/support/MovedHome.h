#pragma once

// Settings, secrets and data folders moved into a temporary folder for one
// test, with secrets kept in the user-only file (never the user's keyring).
// Everything returns to normal when the object goes away.

#include "platform/Folders.h"
#include "platform/SecretStore.h"

#include <QtCore/QByteArray>
#include <QtCore/QTemporaryDir>

namespace testsupport {

class MovedHome
{
public:
    MovedHome()
        : m_savedBackend(qgetenv("PINTARO_SECRET_BACKEND"))
    {
        pintaro::SetPintaroHome(m_home.path());
        qputenv("PINTARO_SECRET_BACKEND", "file");
        pintaro::ResetSecretBackendChoice();
    }
    ~MovedHome()
    {
        qputenv("PINTARO_SECRET_BACKEND", m_savedBackend);
        pintaro::ResetSecretBackendChoice();
        pintaro::SetPintaroHome(QString());
    }
    MovedHome(const MovedHome &) = delete;
    MovedHome &operator=(const MovedHome &) = delete;

    bool isValid() const { return m_home.isValid(); }
    QString path() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QByteArray m_savedBackend;
};

} // namespace testsupport
