#pragma once

// What the program asks of the desktop and of the user outside its own
// windows: notices and message boxes, questions, file dialogs, opening an
// address in the browser, ending the program. Everything goes through the
// one installed UiServices, so tests replace all of it in one place (with
// ScopedUiServices) and no window keeps a static hook of its own.
//
// The interface is widget-free; the program installs its window-backed
// implementation at start. Until then a quiet fallback logs what it is
// asked to show and answers "no" to every question.

#include <QString>

namespace pintaro {

class UiServices
{
public:
    virtual ~UiServices() = default;

    // The short notice window; with an address, the offer to download the
    // update found there, offered as updateVersion.
    virtual void ShowNotice(
        const QString &text, const QString &updateUrl = {}, const QString &updateVersion = {})
        = 0;
    // A message box with one button.
    virtual void InfoBox(const QString &caption, const QString &text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const QString &caption, const QString &text) = 0;
    // File dialogs; an empty text when the user cancels.
    virtual QString OpenFileName(
        const QString &caption, const QString &folder, const QString &filter)
        = 0;
    virtual QString SaveFileName(
        const QString &caption, const QString &folder, const QString &filter)
        = 0;
    // Opens the address in the browser of the user's choice; false when no
    // browser could be started.
    virtual bool OpenUrl(const QString &url) = 0;
    // Ends the program's event loop.
    virtual void Quit() = 0;
    // A downloaded update is complete: hand over to it.
    virtual void RestartIntoUpdate() = 0;
};

// The installed services (the fallback when none is).
UiServices &Ui();

// Installs the program's services for the rest of the run; the caller keeps
// ownership. Null returns to the fallback.
void InstallUiServices(UiServices *services);

// Installs services for one scope (a test) and puts back what was
// installed before when it ends.
class ScopedUiServices
{
public:
    explicit ScopedUiServices(UiServices &services);
    ~ScopedUiServices();
    ScopedUiServices(const ScopedUiServices &) = delete;
    ScopedUiServices &operator=(const ScopedUiServices &) = delete;

private:
    UiServices *m_previous;
};

// The browser of the "GenerallyBrowser" setting, else the desktop's, handed
// a private page that sends it on to the address (OpenUrlThroughPage).
bool OpenUrlWithSetting(const QString &url);

} // namespace pintaro
