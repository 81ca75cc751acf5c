/*
 * Reads and writes single settings values through the platform registry calls, rooted at RootKind
 * and KeyPath. The secret names of the current user's Software\Pintaro are sent to the secret
 * store instead, and ReadSetting adds that key's defaults.
 */
#include "foundation/RegEdit.h"

#include "foundation/Settings.h"
#include "platform/Registry.h"
#include "platform/SecretStore.h"

#include <QtCore/QStringList>

namespace pintaro {
namespace {

    bool IsPintaroKey(const QString &keyPath)
    {
        // Empty parts are skipped, so "\Software\Pintaro\" matches too; case is ignored, and a
        // subkey such as "Software\Pintaro\Sub" does not match.
        const QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        return parts.size() == 2
            && parts[0].compare(QLatin1StringView("Software"), Qt::CaseInsensitive) == 0
            && parts[1].compare(QLatin1StringView("Pintaro"), Qt::CaseInsensitive) == 0;
    }

} // namespace

void TRegEdit::SetRoot(int kind)
{
    if (IsRegistryRoot(kind))
        RootKind = kind;
}

bool TRegEdit::IsSecretValue(const QString &name) const
{
    return RootKind == RegCurrentUser && IsPintaroKey(KeyPath) && settings::IsSecret(name);
}

bool TRegEdit::WriteBool(const QString &name, bool value)
{
    return RegWriteBool(RootKind, KeyPath, name, value);
}

bool TRegEdit::WriteText(const QString &name, const QString &text)
{
    if (IsSecretValue(name))
        return text.isEmpty() ? DeleteSecret(name) : StoreSecret(name, text);
    return RegWriteText(RootKind, KeyPath, name, text);
}

bool TRegEdit::ReadBool(const QString &name) const
{
    return RegReadBool(RootKind, KeyPath, name).value_or(false);
}

QString TRegEdit::ReadText(const QString &name) const
{
    if (IsSecretValue(name))
        return ReadSecret(name);
    return RegReadText(RootKind, KeyPath, name).value_or(QString());
}

bool TRegEdit::DeleteValue(const QString &name)
{
    if (IsSecretValue(name)) {
        // A secret counts as deleted only if a non-empty one was there and the delete also
        // succeeded.
        const bool present = !ReadSecret(name).isEmpty();
        return DeleteSecret(name) && present;
    }
    return RegDeleteValue(RootKind, KeyPath, name);
}

QString TRegEdit::ReadSetting(const QString &name) const
{
    QString text = ReadText(name);
    // Defaults apply only to the Pintaro key path, whatever the root, and a stored empty text is
    // treated as missing.
    if (!text.isEmpty() || !IsPintaroKey(KeyPath))
        return text;
    return settings::SettingDefault(name);
}

} // namespace pintaro
