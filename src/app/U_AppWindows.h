#pragma once

// The program layer's windows and its desktop services: notices and update
// offers become Tfrm_Message windows stacked in the corner, message boxes
// and file dialogs are Qt's, login windows are Tfrm_Login.

#include "session/U_Popup.h"
#include "session/UiServices.h"

#include <QtCore/QObject>

namespace pintaro {

class TAppContext;
class Tfrm_Main;

// The object owns its notices: a notice that closes leaves the list.
class TDesktopUiServices : public QObject, public UiServices
{
public:
    explicit TDesktopUiServices(TAppContext &context);
    ~TDesktopUiServices() override;

    // The notices on the screen, lowest first.
    TMessageFrmList Notices;

    void ShowNotice(const QString &text, const QString &updateUrl = {},
        const QString &updateVersion = {}) override;
    void InfoBox(const QString &caption, const QString &text) override;
    bool AskYesNo(const QString &caption, const QString &text) override;
    QString OpenFileName(
        const QString &caption, const QString &folder, const QString &filter) override;
    QString SaveFileName(
        const QString &caption, const QString &folder, const QString &filter) override;
    bool OpenUrl(const QString &url) override;
    void Quit() override;
    void RestartIntoUpdate() override;

private:
    QString RunFileDialog(
        bool save, const QString &caption, const QString &folder, const QString &filter);
    TAppContext &m_context;
};

// Gives every top-level window of the program a window role (WM_WINDOW_ROLE)
// when it is first shown: its object name, else its class name. Several of
// our windows share the program's title, so the role is what tells them
// apart for the window manager's per-window rules and for scripts.
void InstallWindowRoles();
QString WindowRoleOf(const QObject &window);

// Registers the program layer's windows with the hub, then calls the install
// function of every feature folder: the one place a new feature is added.
void InstallFeatures(TAppContext &context, Tfrm_Main &main);

} // namespace pintaro
