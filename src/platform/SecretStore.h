#pragma once

// Secrets (the remembered account password, the proxy password) by name.
//
// They go to the desktop keyring (Secret Service or KWallet, service name
// "Pintaro") when one answers. Without a keyring they go to the file
// "secrets" in ConfigFolder() (Folders.h), which only the user may read or
// write (mode 0600). Which of the two is used is decided once per process,
// at the first call; PINTARO_SECRET_BACKEND=file forces the file and
// PINTARO_SECRET_BACKEND=keyring forces the keyring. While a PINTARO_HOME
// override is in force (Folders.h) the file is used unless the keyring is
// forced, so tests never reach the user's keyring. Secrets never appear in
// the settings files and are never logged.
//
// The calls are synchronous and may be made from any thread; they are
// serialised. A keyring that does not answer within a few seconds counts as
// a failure: reads give an empty text and writes report false.

#include <QtCore/QString>

namespace pintaro {

enum class SecretBackend { Keyring, File };

bool StoreSecret(const QString &name, const QString &value);
QString ReadSecret(const QString &name); // empty when there is none
bool DeleteSecret(const QString &name); // true when it is gone now

SecretBackend ActiveSecretBackend();
QString SecretFilePath();
// Tests: forget the decision so the next call decides again.
void ResetSecretBackendChoice();

} // namespace pintaro
