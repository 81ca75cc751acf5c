#pragma once

// The proxy the desktop would use for a web address: proxy environment
// variables, the desktop's network settings, a configuration script or
// automatic discovery on the local network. Only an HTTP proxy counts.
//
// The look-up may wait on the network (script download, discovery); call it
// from a worker thread, not from the user-interface thread.

#include <QtCore/QString>

namespace pintaro {

struct SystemProxy
{
    QString Host;
    int Port = 0;
    bool Found() const { return !Host.isEmpty() || Port != 0; }
};

// The first HTTP proxy named for probeUrl; nothing when the desktop goes
// direct or names only other kinds of proxy.
SystemProxy DiscoverSystemProxy(
    const QString &probeUrl = QStringLiteral("http://www.example.com/"));

// "http://host:port" (as the discovery reports it) to host and port; other
// schemes and "direct://" give nothing.
SystemProxy HttpProxyFromUrl(const QString &proxyUrl);

} // namespace pintaro
