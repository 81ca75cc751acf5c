/*
 * Holds one global pointer to the installed UI services, and Ui falls back to a logging object
 * while it is null. The fallback logs notices and boxes, answers No, and returns an empty name
 * from every file dialog. ScopedUiServices saves the pointer and restores it on destruction, so
 * nested scopes must end in reverse order.
 */
#include "session/UiServices.h"

#include "foundation/RegEdit.h"
#include "foundation/Settings.h"
#include "platform/Browser.h"

#include <QCoreApplication>

namespace pintaro {

namespace {

    class FallbackUiServices : public UiServices
    {
    public:
        // The update address and version are ignored here.
        void ShowNotice(const QString &text, const QString &, const QString &) override
        {
            qInfo("notice: %s", qUtf8Printable(text));
        }
        void InfoBox(const QString &caption, const QString &text) override
        {
            qInfo("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
        }
        bool AskYesNo(const QString &, const QString &) override { return false; }
        QString OpenFileName(const QString &, const QString &, const QString &) override
        {
            return {};
        }
        QString SaveFileName(const QString &, const QString &, const QString &) override
        {
            return {};
        }
        // Even the fallback really opens the address, through the browser setting.
        bool OpenUrl(const QString &url) override { return OpenUrlWithSetting(url); }
        void Quit() override { QCoreApplication::exit(0); }
        // Does nothing: without the program's services there is no update to hand over to.
        void RestartIntoUpdate() override { }
    };

    FallbackUiServices g_fallback;
    UiServices *g_installed = nullptr;

} // namespace

UiServices &Ui()
{
    return g_installed ? *g_installed : g_fallback;
}

void InstallUiServices(UiServices *services)
{
    g_installed = services;
}

// The previous pointer is kept so the destructor can put it back. A scope that ends before one
// opened inside it restores a pointer that is out of date.
ScopedUiServices::ScopedUiServices(UiServices &services)
    : m_previous(g_installed)
{
    g_installed = &services;
}

ScopedUiServices::~ScopedUiServices()
{
    g_installed = m_previous;
}

// The setting is read on every call, so a changed browser choice applies to the next address.
bool OpenUrlWithSetting(const QString &url)
{
    // The service's pages carry the sign-in key and the password: through a
    // private page, never on the browser's command line.
    return OpenUrlThroughPage(url, TRegEdit().ReadText(settings::GenerallyBrowser));
}

} // namespace pintaro
