/*
 * Connects the favorites feature to the hub. It sweeps workbook leftovers off the desktop and lets
 * the hub resolve a new group that already exists to the account's id. It registers the three
 * window factories and adds one menu command per window, in array order. Each command's action
 * comes from OpenOnce, whose weak pointer makes a second call raise the open window instead of
 * making another.
 */
#include "favorites/U_FavoritesFeature.h"

#include "favorites/FavoritesRequests.h"
#include "favorites/U_DowntoLocal.h"
#include "favorites/U_Favorites.h"
#include "favorites/Workbook.h"
#include "platform/Folders.h"
#include "session/AppContext.h"
#include "session/CommandChecks.h"
#include "session/Commands.h"

#include <QtCore/QPointer>
#include <memory>

namespace pintaro {

namespace {

    // Opens the window of name, or brings back the one already open: the
    // windows are modal and there is one of each at a time. They free
    // themselves on closing, and go with the hub at the latest.
    std::function<void()> OpenOnce(TAppContext &context, const QString &name)
    {
        // The shared_ptr gives every copy of the returned function one QPointer. That pointer
        // turns null when the window is deleted, so the next call creates a fresh one.
        auto open = std::make_shared<QPointer<QDialog>>();
        return [&context, name, open] {
            if (*open) {
                (*open)->raise();
                (*open)->activateWindow();
                return;
            }
            auto *window = context.Hub.Create<QDialog>(name);
            // If the hub gives no window, nothing happens and the pointer stays null.
            if (!window)
                return;
            *open = window;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setWindowModality(Qt::ApplicationModal);
            // With the window as context, both connections drop when it is deleted. If the hub
            // goes first, a still-open window is deleted with it.
            QObject::connect(
                &context.Hub, &QObject::destroyed, window, [open] { delete open->data(); });
            QObject::connect(&context.Hub, &TSessionHub::LoggingOff, window, &QDialog::close);
            window->show();
        };
    }

    constexpr TBiText ImportCaption { u"上传本地收藏夹", u"Import Local Favorites" };
    constexpr TBiText DownWwwCaption { u"下载导航到本地", u"Export navigation" };
    constexpr TBiText DownBriefCaption { u"下载收藏到本地", u"Export bookmark" };

} // namespace

void InstallFavorites(TAppContext &context)
{
    SweepWorkbookLeftovers(DesktopFolder());
    // A new group of an upload that the service says exists already: its
    // id is the account's group of that name, as the upload finds it.
    context.Hub.ExistingId = [&context](const QString &request) -> QString {
        if (!context.Session)
            return {};
        // The xmlns of the request's query picks the bookmark or navigation group list. Any other
        // namespace, or having no session, yields an empty id.
        const QString ns = AttributeIn(request, u"query", u"xmlns");
        if (ns == GroupNamespace(GroupKindBrief))
            return ExistingGroupId(&context.Session->Brief, request);
        if (ns == GroupNamespace(GroupKindWww))
            return ExistingGroupId(&context.Session->Www, request);
        return {};
    };
    context.Hub.RegisterWindow(FavoritesUploadWindowName,
        [&context]() -> QObject * { return new Tfrm_Favorites(context); });
    context.Hub.RegisterWindow(FavoritesDownloadBriefWindowName,
        [&context]() -> QObject * { return new Tfrm_Export(context, 1); });
    context.Hub.RegisterWindow(FavoritesDownloadWwwWindowName,
        [&context]() -> QObject * { return new Tfrm_Export(context, 2); });

    struct Offered
    {
        // OpenOnce copies the window name into its closure, so these references need to live only
        // through the loop.
        const QString &command;
        const QString &window;
        const char *entry;
        TBiText caption;
        int icon;
    };
    const Offered offered[] = {
        { commands::FavoritesUpload, FavoritesUploadWindowName, "N_Import", ImportCaption, 0 },
        { commands::FavoritesDownloadWww, FavoritesDownloadWwwWindowName, "N_DowntoLocalWWW",
            DownWwwCaption, 7 },
        { commands::FavoritesDownloadBrief, FavoritesDownloadBriefWindowName, "N_DowntoLocalBrief",
            DownBriefCaption, -1 },
    };
    int order = 0;
    for (const Offered &item : offered) {
        TMenuEntry entry;
        entry.ObjectName = QLatin1StringView(item.entry);
        entry.Caption = item.caption;
        entry.Icon = item.icon;
        entry.Section = menusection::Favorites;
        // The entries get orders 10, 20 and 30 in array order, and each one is ready only when
        // RequireWwwReady allows.
        entry.Order = order += 10;
        entry.Ready = [&context] { return RequireWwwReady(context); };
        context.Hub.RegisterCommand(item.command, OpenOnce(context, item.window), std::move(entry));
    }
}

} // namespace pintaro
