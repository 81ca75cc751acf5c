/*
 * Looks each name up in the All table by exact, case-sensitive match; an unknown name gives
 * nullptr, an empty default and no secret flag.
 */
#include "foundation/Settings.h"

namespace pintaro::settings {

const Setting *Find(const QString &name)
{
    for (const Setting &setting : All) {
        if (name == setting.Name)
            return &setting;
    }
    return nullptr;
}

QString SettingDefault(const QString &name)
{
    const Setting *setting = Find(name);
    return setting ? QString(setting->WhenMissing) : QString();
}

bool IsSecret(const QString &name)
{
    const Setting *setting = Find(name);
    return setting && setting->Secret;
}

} // namespace pintaro::settings
