/*
 * Runs the service as a QProcess child. Start and Restart each build the port arguments and pass
 * them to Launch, which adds the data folder, the domain and the extra arguments kept from Start,
 * then reads standard output until the ready line gives both ports. Restart reuses SocketPort,
 * HttpPort and m_extra from the earlier launch, so it follows a successful Start. Kill stops the
 * child and moves its captured standard error into m_log before dropping the process, so ReadLog
 * still returns the log afterwards. The destructor calls Kill.
 */
#include "DevserverProcess.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

namespace testsupport {

DevserverProcess::~DevserverProcess()
{
    Kill();
}

QString DevserverProcess::DataFolder() const
{
    // With no folder set, every launch of this object uses the same temporary folder, so Restart
    // finds the data it had before.
    return m_dataFolder.isEmpty() ? m_ownData.path() : m_dataFolder;
}

QString DevserverProcess::Program()
{
    return qEnvironmentVariableIsSet("PINTARO_DEVSERVER_OVERRIDE")
        ? qEnvironmentVariable("PINTARO_DEVSERVER_OVERRIDE")
        : QStringLiteral(PINTARO_DEVSERVER_PATH);
}

bool DevserverProcess::Placeholder()
{
    // The static lambda runs the probe once per process, and every instance shares the result; a
    // program that fails to start prints nothing, giving false.
    static const bool placeholder = [] {
        QProcess probe;
        probe.start(Program(), { QStringLiteral("--help") });
        probe.waitForFinished(10000);
        return (probe.readAllStandardOutput() + probe.readAllStandardError())
            .contains("not built yet");
    }();
    return placeholder;
}

bool DevserverProcess::Start(const QStringList &extra)
{
    m_extra = extra;
    // Port 0 lets the service pick free ports, which it then reports in its ready line.
    return Launch({ QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--http-port"),
        QStringLiteral("0") });
}

bool DevserverProcess::Restart()
{
    Kill();
    // The ports come from the last ready line, so clients already pointed at them can reach the
    // restarted service.
    return Launch({ QStringLiteral("--port"), QString::number(SocketPort),
        QStringLiteral("--http-port"), QString::number(HttpPort) });
}

bool DevserverProcess::Launch(const QStringList &ports)
{
    m_process = std::make_unique<QProcess>();
    // Without capture, standard error goes straight to the test's output; with capture, it stays
    // in its own channel for ReadLog.
    if (!m_captureLog)
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments { QStringLiteral("--data"), DataFolder(), QStringLiteral("--domain"),
        QStringLiteral("localhost") };
    arguments << ports << m_extra;
    m_process->start(Program(), arguments);
    if (!m_process->waitForStarted(10000))
        return false;
    // For example, "listening socket=40123 http=40124" sets SocketPort to 40123 and HttpPort to
    // 40124.
    static const QRegularExpression ready(QStringLiteral("listening socket=(\\d+) http=(\\d+)"));
    QByteArray output;
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // A wait that ends while the child still runs only goes round the loop again; false is
        // returned only once the child has stopped. Output keeps accumulating, so a ready line
        // split across two reads still matches.
        if (!m_process->waitForReadyRead(int(deadline.remainingTime()))
            && m_process->state() != QProcess::Running)
            return false;
        output += m_process->readAllStandardOutput();
        const auto match = ready.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            SocketPort = match.captured(1).toInt();
            HttpPort = match.captured(2).toInt();
            return true;
        }
    }
    return false;
}

QByteArray DevserverProcess::ReadLog(int waitMs)
{
    if (m_process && m_captureLog) {
        // With waitMs 0, only what is already buffered gets read.
        if (waitMs > 0)
            m_process->waitForReadyRead(waitMs);
        m_log += m_process->readAllStandardError();
    }
    return m_log;
}

QByteArray DevserverProcess::AdminToken() const
{
    QFile file(QDir(DataFolder()).filePath(QStringLiteral("admin-token")));
    // Trimmed drops the trailing newline; the result is empty when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

void DevserverProcess::Kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    // Collects what the child wrote to standard error before it died, before the process object
    // goes.
    ReadLog();
    m_process.reset();
}

qint64 DevserverProcess::ProcessId() const
{
    // This is 0 once the child has exited, as well as when none was launched.
    return m_process && m_process->state() == QProcess::Running ? m_process->processId() : 0;
}

} // namespace testsupport
