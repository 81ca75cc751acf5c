// What the client keeps after a burst: the resident size before a load,
// at its peak and once its windows are closed. One scenario per run, so
// each starts from a fresh process:
//
//   memory_figures notes    a friend's 1,000 notes, read through and closed
//   memory_figures items    1,000 shared bookmarks, read and closed
//   memory_figures export   the download window over 6,000 navigation sites
//
// The start is taken after the same window has been shown once with one
// item, so what Qt loads the first time (fonts, styles) is not counted.
// Exits 1 when more than the allowance (20 MB) stays behind.

#include "PushedStanzas.h"
#include "TestProgram.h"
#include "favorites/U_DowntoLocal.h"
#include "favorites/U_FavCheckTree.h"
#include "favorites/U_FavoritesFeature.h"
#include "link/PostData.h"
#include "notify/U_NotifyFeature.h"
#include "notify/U_ReceiveMsg.h"
#include "notify/U_ReceiveNote.h"
#include "platform/MemoryRelease.h"
#include "session/SessionHub.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <unistd.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

constexpr double AllowanceMb = 20.0;

double ResidentMb()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// Lets closed windows go (deferred deletes) and hands freed memory back.
double SettledMb()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ReleaseFreedMemory();
    return ResidentMb();
}

struct Figures
{
    double start = 0, peak = 0, end = 0;
    qint64 shownMs = -1; // the export: from asking for the sites to the tree on screen
};

QString Note(int i)
{
    // About 2 KB of styled text, as a note written in the editor.
    const QString line = u"第 %1 条笔记 · a friend's note with some length to it. "_s.arg(i);
    const QString text = line.repeated(30);
    return u"<message from=\"alice@localhost/P\"><x xmlns=\"jabber:x:note\" type=\"send\" "
           "timestamp=\"1700000000\"><content>%1</content><styleContent>&lt;p&gt;&lt;b&gt;%1"
           "&lt;/b&gt;&lt;/p&gt;</styleContent></x></message>"_s.arg(text);
}

class Program
{
public:
    Program()
    {
        program.context.Language.Type = 5;
        program.context.Hub.OwnJid = [] { return u"bob@localhost"_s; };
    }
    void Push(const QString &stanza) { program.Push(stanza); }
    // Sends what waits as the transport would and answers each request
    // with the reply its namespace is given.
    void Answer(const QList<std::pair<QString, QString>> &replies)
    {
        QList<std::pair<QString, QString>> answers;
        for (const auto &[id, text] : program.SendWaiting(u"m"_s))
            for (const auto &[ns, reply] : replies)
                if (text.contains(ns))
                    answers.append({ id, reply });
        for (const auto &[id, inner] : answers)
            program.context.Queue.FileStanza(u"<iq type='result' id='%1'>%2</iq>"_s.arg(id, inner));
        program.context.Hub.DrainQueue();
    }
    template <typename T> T *Window(const QString &name)
    {
        return program.context.Hub.Create<T>(name);
    }
    testsupport::TestProgram program;
};

void ReadAndClose(Tfrm_ReceiveNote *window)
{
    QApplication::processEvents();
    while (window->Notes().CurrentIndex() + 1 < window->Notes().Count())
        window->ShowNext();
    window->close();
}

// A burst of 1,000 pushes into one window: the resident size once a first
// push has been seen, at the burst's peak, and after the window is done
// with (finish reads or closes it).
template <typename T>
Figures Burst(Program &p, QString (*push)(int), const QString &windowName, void (*finish)(T *))
{
    Figures f;
    p.Push(push(0));
    finish(p.Window<T>(windowName));
    f.start = SettledMb();
    for (int i = 1; i <= 1000; ++i)
        p.Push(push(i));
    QApplication::processEvents();
    f.peak = ResidentMb();
    finish(p.Window<T>(windowName));
    f.end = SettledMb();
    return f;
}

Figures Notes(Program &p)
{
    return Burst<Tfrm_ReceiveNote>(p, Note, windows::ReceivedNotes, ReadAndClose);
}

// Closed unread: the rows wait for the next showing, as many as the
// window keeps (the history has them all).
void Close(Tfrm_ReceiveMsg *window)
{
    QApplication::processEvents();
    window->close();
}

Figures Items(Program &p)
{
    return Burst<Tfrm_ReceiveMsg>(p, SharedBookmarkPush, windows::ReceivedItems, Close);
}

QString SiteGroups()
{
    QString groups = u"<query xmlns='jabber:iq:wwwGroup'>"_s;
    for (int g = 0; g < 40; ++g)
        groups += u"<item timestamp=\"1\" action=\"add\"><groupId>%1</groupId><groupName>分组 %1"
                  "</groupName><groupParentId>0</groupParentId></item>"_s.arg(g);
    return groups + u"</query>"_s;
}

QString Sites(int count)
{
    QString sites = u"<query xmlns='jabber:iq:wwwUser' timestamp='1'>"_s;
    for (int i = 0; i < count; ++i)
        sites += u"<item action=\"add\" timestamp=\"1\"><wwwId>%1</wwwId><groupId>%2</groupId>"
                 "<private>0</private><wwwName>站点 %1 · 网址收藏的名字</wwwName>"
                 "<wwwURL>http://site-%1.example.com/section/page.html?id=%1</wwwURL>"
                 "<wwwDesc>关键字 %1 keywords</wwwDesc></item>"_s.arg(i)
                     .arg(i % 40);
    return sites + u"</query>"_s;
}

// Opens the download window, fetches the sites into its tree, closes it;
// the resident size with the tree shown, and how long the tree took to show.
double ExportOnce(Program &p, int sites, qint64 *shownMs = nullptr)
{
    const QString groups = SiteGroups(), list = Sites(sites);
    auto *window = p.Window<Tfrm_Export>(FavoritesDownloadWwwWindowName);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QElapsedTimer clock;
    clock.start();
    window->btn_GetFarClick();
    p.Answer({ { u"jabber:iq:wwwGroup"_s, groups }, { u"jabber:iq:wwwUser"_s, list } });
    testsupport::WaitFor([window] { return window->Fetch.Done(); }, 30000);
    // The tree is filled on the window's timer, all at once.
    testsupport::WaitFor(
        [window] { return window->CheckTree_Collect->topLevelItemCount() > 0; }, 30000);
    if (shownMs)
        *shownMs = clock.elapsed();
    testsupport::WaitFor([] { return false; }, 300);
    const double shown = ResidentMb();
    window->close();
    return shown;
}

Figures Export(Program &p)
{
    Figures f;
    ExportOnce(p, 1);
    f.start = SettledMb();
    f.peak = ExportOnce(p, 6000, &f.shownMs);
    f.end = SettledMb();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    testsupport::EnsureWidgetApp("memory_figures");
    const QString scenario = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    Program p;
    Figures f;
    if (scenario == u"notes")
        f = Notes(p);
    else if (scenario == u"items")
        f = Items(p);
    else if (scenario == u"export")
        f = Export(p);
    else {
        std::fprintf(stderr, "usage: memory_figures notes|items|export\n");
        return 2;
    }
    const double kept = f.end - f.start;
    std::printf("%s: resident %.1f MB at start, %.1f MB at the peak, %.1f MB after closing "
                "(%+.1f MB kept, allowance %.0f MB)\n",
        argv[1], f.start, f.peak, f.end, kept, AllowanceMb);
    if (f.shownMs >= 0)
        std::printf("%s: the tree of 6,000 sites shown %lld ms after asking for them\n", argv[1],
            static_cast<long long>(f.shownMs));
    return kept <= AllowanceMb ? 0 : 1;
}
