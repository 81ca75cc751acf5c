#pragma once

#include <QMutex>
#include <QString>
#include <functional>

namespace pintaro {

// Proxy settings of the connection: chosen in the login window, detected by
// the worker, read by the worker for every connection attempt.
enum TProxyType : quint8 { ProxyNone = 0, ProxySocks5 = 1, ProxyHttp = 2 };

struct TProxyInfo
{
    bool UseBrowser = false;
    quint8 ProxyType = ProxyNone; // a TProxyType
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

class TRegEdit;

// The proxy settings as the settings store keeps them (texts as typed; the
// password in the secret store). One load and one save for the login
// window and the worker's detection.
struct TProxySettings
{
    bool UseBrowser = false;
    TProxyType Type = ProxyNone; // an unreadable stored value reads as none
    QString Address;
    QString Port;
    QString User;
    QString Password;
    QString Domain;
};

TProxySettings LoadProxySettings(const TRegEdit &settings);
void SaveProxySettings(TRegEdit &settings, const TProxySettings &proxy);

} // namespace pintaro
