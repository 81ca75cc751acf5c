/*
 * Starts a private Xvfb server that picks its own display number, reads that number from the
 * server's standard output and keeps it as Name; the destructor stops the server again. Fill
 * paints straight onto that server's root window through its own short Xlib connection, so a test
 * knows what a screen grab must show. Name stays empty whenever the server cannot be found,
 * started or read, and Fill then does nothing.
 */
#include "OwnXvfb.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QStandardPaths>
#include <X11/Xlib.h>

namespace testsupport {

using namespace Qt::StringLiterals;

OwnXvfb::OwnXvfb(const QString &screen)
{
    const QString program = QStandardPaths::findExecutable(u"Xvfb"_s);
    if (program.isEmpty())
        return;
    // -displayfd: the server takes a free number and writes it to stdout.
    m_process.start(program,
        { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, screen, u"-nolisten"_s, u"tcp"_s,
            // Else the server resets, root window and all, when the last
            // client leaves.
            u"-noreset"_s });
    if (!m_process.waitForStarted(5000))
        return;
    QByteArray number;
    QDeadlineTimer deadline(10000);
    // Stops at the first full line, after ten seconds, or when the server has already exited.
    while (!number.contains('\n') && !deadline.hasExpired()
        && m_process.state() == QProcess::Running) {
        // Waits in 100 ms slices so the deadline is checked even when nothing is written.
        m_process.waitForReadyRead(100);
        number += m_process.readAllStandardOutput();
    }
    // Name is set only from a complete line; partial output leaves it empty.
    if (number.contains('\n'))
        Name = u":"_s + QString::fromLatin1(number.trimmed());
}

OwnXvfb::~OwnXvfb()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks politely first, then kills after three seconds if the server is still running.
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(3000);
}

namespace {

    // A colour as the pixel value of a true-colour visual of any depth.
    unsigned long PixelOf(const Visual *visual, quint32 rgb)
    {
        // Finds a channel's shift and width from its mask and scales the 8-bit value to fit.
        // Example: a 5-bit red mask 0xF800 gives shift 11 and bits 5, so 0xFF becomes 0x1F << 11 =
        // 0xF800.
        const auto channel = [](unsigned long mask, quint32 eight) {
            int shift = 0, bits = 0;
            while (mask && !((mask >> shift) & 1))
                ++shift;
            while ((mask >> (shift + bits)) & 1)
                ++bits;
            return (bits >= 8 ? (unsigned long)eight << (bits - 8) : eight >> (8 - bits)) << shift;
        };
        return channel(visual->red_mask, (rgb >> 16) & 0xff)
            | channel(visual->green_mask, (rgb >> 8) & 0xff)
            | channel(visual->blue_mask, rgb & 0xff);
    }

} // namespace

bool OwnXvfb::Fill(const QRect &area, quint32 rgb) const
{
    if (Name.isEmpty())
        return false;
    Display *display = XOpenDisplay(Name.toLatin1().constData());
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    GC gc = XCreateGC(display, root, 0, nullptr);
    XSetForeground(display, gc, PixelOf(DefaultVisual(display, DefaultScreen(display)), rgb));
    XFillRectangle(
        display, root, gc, area.x(), area.y(), unsigned(area.width()), unsigned(area.height()));
    XFreeGC(display, gc);
    // Waits until the server has drawn the fill, so a grab made right after Fill sees it.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace testsupport
