/*
 * Asks libproxy for the proxies the desktop would use for a URL and returns the first HTTP one as
 * a host and port. DiscoverSystemProxy keeps one factory for the whole process behind a mutex.
 * Each reported URL goes through HttpProxyFromUrl.
 */
#include "platform/ProxyDiscovery.h"

#include <QtCore/QMutex>
#include <QtCore/QUrl>
#include <proxy.h>

namespace pintaro {

SystemProxy HttpProxyFromUrl(const QString &proxyUrl)
{
    const QUrl url(proxyUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1StringView("http"), Qt::CaseInsensitive) != 0)
        return {};
    return { url.host(), url.port(0) };
}

SystemProxy DiscoverSystemProxy(const QString &probeUrl)
{
    // The factory caches the configuration between calls; one caller at a time.
    static QMutex mutex;
    static pxProxyFactory *factory = nullptr;
    QMutexLocker lock(&mutex);
    if (factory == nullptr)
        factory = px_proxy_factory_new();
    if (factory == nullptr)
        return {};
    char **proxies = px_proxy_factory_get_proxies(factory, probeUrl.toUtf8().constData());
    if (proxies == nullptr)
        return {};
    SystemProxy found;
    for (char **entry = proxies; *entry != nullptr; ++entry) {
        found = HttpProxyFromUrl(QString::fromUtf8(*entry));
        if (found.Found())
            break;
    }
    // The list is handed back to libproxy's own free function whether or not a proxy was found.
    px_proxy_factory_free_proxies(proxies);
    return found;
}

} // namespace pintaro
