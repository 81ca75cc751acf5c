#include "link/ProxyInfo.h"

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
    change(m_value);
}

} // namespace pintaro
