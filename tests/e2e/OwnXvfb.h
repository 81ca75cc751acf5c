#pragma once

// An X server of a test's own, on a display number the server picks, whose
// root window the test paints to know what a screen grab must see.

#include <QtCore/QProcess>
#include <QtCore/QRect>
#include <QtCore/QString>

namespace testsupport {

class OwnXvfb
{
public:
    explicit OwnXvfb(const QString &screen = QStringLiteral("640x480x24"));
    ~OwnXvfb();
    OwnXvfb(const OwnXvfb &) = delete;
    OwnXvfb &operator=(const OwnXvfb &) = delete;

    // Paints a rectangle of one colour (0xRRGGBB) straight onto the root window.
    bool Fill(const QRect &area, quint32 rgb) const;

    QString Name; // ":N"; empty when the server is missing or did not start

private:
    QProcess m_process;
};

} // namespace testsupport
