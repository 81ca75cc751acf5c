#pragma once

#include <QMutex>
#include <QString>
#include <functional>

namespace pintaro {

// Proxy settings of the connection: chosen in the login window, detected by
// the worker, read by the worker for every connection attempt.
struct TProxyInfo
{
    bool UseBrowser = false;
    quint8 ProxyType = 0; // 0 none, 1 SOCKS5, 2 HTTP proxy
    QString Address;
    qint32 Port = 0;
    QString User;
    QString PasswordText;
    QString Domain;

    bool Configured() const { return !Address.isEmpty() || Port != 0; }
};

// The one proxy record the login window and the worker share. The login
// window writes it while the worker reads it and detection rewrites it, so
// every access goes through the lock: a reader gets a whole copy, never a
// record half way through a change.
class TProxyRecord
{
public:
    TProxyInfo Get() const;
    void Set(const TProxyInfo &proxy);
    // Changes fields in place under the lock (one box of the login window).
    void Edit(const std::function<void(TProxyInfo &)> &change);

private:
    mutable QMutex m_lock;
    TProxyInfo m_value;
};

} // namespace pintaro
