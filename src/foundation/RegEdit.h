#pragma once

// One value at a time from the settings store (platform/Registry.h). The
// shared instance addresses the current user's "Software\\Pintaro"; code
// that needs another key makes its own TRegEdit. Every call opens and
// closes the key itself, so nothing is cached. A key that cannot be opened
// makes reads return false or empty and writes do nothing.
//
// The two passwords of that key, "Password" and "ProxyPassword", are kept in
// the secret store (platform/SecretStore.h) instead of the settings file;
// ReadText and WriteText reach them there without the caller noticing.

#include <QtCore/QString>

namespace pintaro {

class TRegEdit
{
public:
    TRegEdit() = default;
    explicit TRegEdit(const QString &keyPath)
        : KeyPath(keyPath)
    {
    }

    int RootKind = 1; // 0 classes root, 1 current user, 2 local machine, 3 users, 4 current config
    QString KeyPath = QStringLiteral("Software\\Pintaro");

    void SetRoot(int kind); // kinds outside 0-4 are ignored

    bool WriteBool(const QString &name, bool value);
    bool WriteText(const QString &name, const QString &text);
    bool ReadBool(const QString &name) const;
    QString ReadText(const QString &name) const;
    bool DeleteValue(const QString &name);

    // ReadText, or what a missing setting of "Software\\Pintaro" stands for
    // ("1" for "Skins", "0" for "MyPintaro" and "ProxyType").
    QString ReadSetting(const QString &name) const;

private:
    bool IsSecretValue(const QString &name) const;
};

} // namespace pintaro
