#pragma once

// The reference service as a child process on loopback, for the tests that
// talk to a real peer. It listens on free ports (several test executables
// run at once) and keeps its data in a folder of its own unless told
// otherwise.

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <memory>

namespace testsupport {

class DevserverProcess
{
public:
    ~DevserverProcess();

    // Where the service keeps its data; a temporary folder when not set.
    void SetDataFolder(const QString &folder) { m_dataFolder = folder; }
    QString DataFolder() const;
    // Keep the service's log (standard error) for ReadLog instead of passing
    // it through to the test's own output.
    void SetCaptureLog(bool capture) { m_captureLog = capture; }

    // Starts on free ports with the extra arguments (users, friends, ...);
    // true once the service reported its ports.
    bool Start(const QStringList &extra = {});
    // Starts again on the ports and with the data it had.
    bool Restart();
    void Kill();
    // The running service's process id (0 when none), for freezing it.
    qint64 ProcessId() const;
    // The log gathered so far, waiting up to waitMs for more.
    QByteArray ReadLog(int waitMs = 0);
    // The token admin requests carry as the header "X-Admin-Token"; the
    // service makes it at its first start in the data folder.
    QByteArray AdminToken() const;

    // The service program: PINTARO_DEVSERVER_OVERRIDE, else the build's.
    static QString Program();
    // True while the build holds only a placeholder of the service.
    static bool Placeholder();

    int SocketPort = 0;
    int HttpPort = 0;

private:
    bool Launch(const QStringList &ports);

    QTemporaryDir m_ownData;
    QString m_dataFolder;
    bool m_captureLog = false;
    QStringList m_extra;
    QByteArray m_log;
    std::unique_ptr<QProcess> m_process;
};

} // namespace testsupport
