/*
 * Guards the shared proxy record with a mutex and moves proxy settings to and from the settings
 * store.
 */
#include "link/ProxyInfo.h"

#include "foundation/RegEdit.h"
#include "foundation/Settings.h"

#include <QMutexLocker>

namespace pintaro {

TProxyInfo TProxyRecord::Get() const
{
    QMutexLocker locker(&m_lock);
    return m_value;
}

void TProxyRecord::Set(const TProxyInfo &proxy)
{
    QMutexLocker locker(&m_lock);
    m_value = proxy;
}

void TProxyRecord::Edit(const std::function<void(TProxyInfo &)> &change)
{
    QMutexLocker locker(&m_lock);
    // The callback runs with the lock held, so it must not call Get, Set or Edit on the same
    // record: the mutex is not recursive.
    change(m_value);
}

TProxySettings LoadProxySettings(const TRegEdit &settings)
{
    TProxySettings proxy;
    proxy.UseBrowser = settings.ReadBool(settings::UseBrowserProxyInfo);
    bool ok = false;
    const int type = settings.ReadText(settings::ProxyType).trimmed().toInt(&ok);
    // A non-number or a value out of range keeps ProxyNone: "2" gives ProxyHttp, while "7" or "x"
    // gives none.
    if (ok && type >= ProxyNone && type <= ProxyHttp)
        proxy.Type = static_cast<TProxyType>(type);
    proxy.Address = settings.ReadText(settings::ProxyAddress);
    proxy.Port = settings.ReadText(settings::ProxyPort);
    proxy.User = settings.ReadText(settings::ProxyUserName);
    proxy.Password = settings.ReadText(settings::ProxyPassword);
    proxy.Domain = settings.ReadText(settings::ProxyDomain);
    return proxy;
}

void SaveProxySettings(TRegEdit &settings, const TProxySettings &proxy)
{
    settings.WriteBool(settings::UseBrowserProxyInfo, proxy.UseBrowser);
    // The type is stored as number text, the form LoadProxySettings parses.
    settings.WriteText(settings::ProxyType, QString::number(proxy.Type));
    settings.WriteText(settings::ProxyAddress, proxy.Address);
    settings.WriteText(settings::ProxyPort, proxy.Port);
    settings.WriteText(settings::ProxyUserName, proxy.User);
    settings.WriteText(settings::ProxyPassword, proxy.Password);
    settings.WriteText(settings::ProxyDomain, proxy.Domain);
}

} // namespace pintaro
