/*
 * Wraps one system tray icon that shows either a state icon or a looping connecting animation.
 * SetIcon shows a state icon, and StartAnimation steps through the connecting frames every 500 ms
 * until StopAnimation puts a state icon back. m_shown remembers the state icon on show and is -1
 * while frames run.
 */
#include "session/U_TrayIcon.h"

#include "session/U_Icons.h"

#include <QtWidgets/QSystemTrayIcon>

namespace pintaro {

namespace {

    constexpr int kAnimationMs = 500;

} // namespace

TTrayIcon::TTrayIcon(QMenu *menu, const QString &hint, QObject *parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(StatusIcon(0), this))
{
    m_icon->setContextMenu(menu);
    m_icon->setToolTip(hint);
    connect(m_icon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick && OnDoubleClick)
                OnDoubleClick();
        });
    m_animation.setInterval(kAnimationMs);
    connect(&m_animation, &QTimer::timeout, this, [this] {
        // Frames wrap around: with 4 frames the icon goes 0, 1, 2, 3, 0, ...
        m_frame = (m_frame + 1) % ConnectingFrameCount();
        m_icon->setIcon(ConnectingIcon(m_frame));
    });
}

TTrayIcon::~TTrayIcon()
{
    m_animation.stop();
    m_icon->hide();
}

void TTrayIcon::Show()
{
    m_icon->show();
}

void TTrayIcon::SetIcon(int index)
{
    // An unchanged index neither sets the icon nor counts as a change.
    if (m_shown == index)
        return;
    m_shown = index;
    ++m_changes;
    m_icon->setIcon(StatusIcon(index));
}

void TTrayIcon::StartAnimation()
{
    m_frame = 0;
    // -1 matches no state index, so the SetIcon after the animation always restores the icon, even
    // for the state shown before.
    m_shown = -1;
    m_icon->setIcon(ConnectingIcon(0));
    m_animation.start();
}

void TTrayIcon::StopAnimation(int index)
{
    // Without a running animation nothing happens, so the state icon stays as it is.
    if (!m_animation.isActive())
        return;
    m_animation.stop();
    SetIcon(index);
}

void TTrayIcon::SetHint(const QString &hint)
{
    m_icon->setToolTip(hint);
}

QString TTrayIcon::Hint() const
{
    return m_icon->toolTip();
}

} // namespace pintaro
