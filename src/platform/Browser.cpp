/*
 * Opens web addresses by starting a detached program: the given browser first, then xdg-open when
 * there is none or it fails to start, with the address as the only argument. OpenUrlThroughPage
 * instead writes a small HTML page into the runtime folder that refreshes to the address, and
 * hands the browser that page's file URL. Each page is removed by a timer after the lifetime in
 * pageLifetimeMs. Any page a timer never removed is swept by the next call. Every start goes
 * through Start, where a test hook can take its place.
 */
#include "platform/Browser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <atomic>

namespace pintaro {
namespace {

    // Guards testStarter against SetProgramStarterForTests replacing it while Start reads it.
    QMutex starterMutex;
    std::function<bool(const QString &, const QStringList &)> testStarter;

    bool Start(const QString &program, const QStringList &arguments)
    {
        {
            // The hook runs with the lock held, so a replacement waits until a running call
            // returns; the real start runs outside the lock.
            QMutexLocker lock(&starterMutex);
            if (testStarter)
                return testStarter(program, arguments);
        }
        return QProcess::startDetached(program, arguments);
    }

    // 120000 ms, two minutes.
    constexpr int DefaultPageLifetimeMs = 120000;
    std::atomic_int pageLifetimeMs { DefaultPageLifetimeMs };
    const QString PagePrefix = QStringLiteral("pintaro-open-");

    QString HtmlEscaped(const QString &text)
    {
        QString out = text.toHtmlEscaped();
        // toHtmlEscaped leaves the single quote alone; escaping it as well means the address
        // cannot end an attribute whichever quote encloses it.
        out.replace(u'\'', QStringLiteral("&#39;"));
        return out;
    }

    // The address goes into both the refresh and a link, so the page still leads on when a browser
    // ignores the refresh.
    QByteArray RedirectPage(const QString &url)
    {
        const QString address = HtmlEscaped(url);
        return (QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                               "<meta name=\"referrer\" content=\"no-referrer\">"
                               "<meta http-equiv=\"refresh\" content=\"0;url=")
            + address + QStringLiteral("\"><title>Pintaro</title></head>\n<body><a href=\"")
            + address + QStringLiteral("\">Pintaro</a></body></html>\n"))
            .toUtf8();
    }

    // Pages of earlier calls whose time is up, also those of a run that
    // ended before its timers fired.
    void SweepOldPages(const QString &folder)
    {
        // With the default lifetime and a call at 12:02:00, due is 12:00:00, and every matching
        // page last written at or before then is removed.
        const QDateTime due = QDateTime::currentDateTime().addMSecs(-pageLifetimeMs.load());
        const QFileInfoList pages = QDir(folder).entryInfoList(
            { PagePrefix + QStringLiteral("*.html") }, QDir::Files | QDir::Hidden);
        for (const QFileInfo &page : pages) {
            if (page.lastModified() <= due)
                QFile::remove(page.filePath());
        }
    }

    void RemoveLater(const QString &path)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return; // the next call's sweep takes it
        // The timer belongs to the application object and is dropped with it, so a page whose
        // timer never fired is left for a later sweep.
        QTimer::singleShot(pageLifetimeMs.load(), app, [path] { QFile::remove(path); });
    }

} // namespace

QString RedirectPageFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

void SetRedirectPageLifetimeForTests(int ms)
{
    // Zero removes a page as soon as the event loop runs and lets the next sweep remove every
    // earlier page.
    pageLifetimeMs = ms < 0 ? DefaultPageLifetimeMs : ms;
}

bool OpenUrlThroughPage(const QString &url, const QString &browserProgram)
{
    const QString address = url.trimmed();
    const QString folder = RedirectPageFolder();
    // RuntimeLocation is empty when the platform offers no runtime folder; nothing is written
    // then.
    if (address.isEmpty() || folder.isEmpty())
        return false;
    SweepOldPages(folder);
    // A new file of our own, 0600, that no other user can have prepared.
    QTemporaryFile page(folder + u'/' + PagePrefix + QStringLiteral("XXXXXX.html"));
    // The page must outlive this function's QTemporaryFile, so that the browser can still read it.
    page.setAutoRemove(false);
    if (!page.open())
        return false;
    const QByteArray html = RedirectPage(address);
    // A short write counts as a failure, so a cut-off page is never handed to a browser.
    const bool written = page.write(html) == html.size() && page.flush();
    page.close();
    const QString path = page.fileName();
    if (!written || !OpenUrlInBrowser(QUrl::fromLocalFile(path).toString(), browserProgram)) {
        QFile::remove(path);
        return false;
    }
    RemoveLater(path);
    return true;
}

void SetProgramStarterForTests(std::function<bool(const QString &, const QStringList &)> starter)
{
    QMutexLocker lock(&starterMutex);
    testStarter = std::move(starter);
}

bool OpenUrlInBrowser(const QString &url, const QString &browserProgram)
{
    const QString address = url.trimmed();
    // A leading "-" would be read as a command-line option by the browser or by xdg-open.
    if (address.isEmpty() || address.startsWith(u'-'))
        return false;
    const QString browser = browserProgram.trimmed();
    if (!browser.isEmpty() && Start(browser, { address }))
        return true;
    return Start(QStringLiteral("xdg-open"), { address });
}

} // namespace pintaro
