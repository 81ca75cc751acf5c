#pragma once

// The tray icon: signed in or out, the connecting animation while the login
// window connects, the hint (tooltip) and the tray menu.

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace pintaro {

class TTrayIcon : public QObject
{
    Q_OBJECT
public:
    TTrayIcon(QMenu *menu, const QString &hint, QObject *parent = nullptr);
    ~TTrayIcon() override;

    QSystemTrayIcon *Icon() const { return m_icon; }
    void Show();
    // The icon of the state (0 signed out, 1 signed in); set only when it
    // changes, each change costs a round of the tray protocol.
    void SetIcon(int index);
    void StartAnimation();
    // Back to the icon of the state, when the animation runs.
    void StopAnimation(int index);
    bool Animating() const { return m_animation.isActive(); }
    void SetHint(const QString &hint);
    QString Hint() const;
    // How often the icon of the state changed.
    int IconChanges() const { return m_changes; }

    std::function<void()> OnDoubleClick;

private:
    QSystemTrayIcon *m_icon;
    QTimer m_animation;
    int m_frame = 0;
    int m_shown = 0; // -1: an animation frame
    int m_changes = 0;
};

} // namespace pintaro
