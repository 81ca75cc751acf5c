#include "favorites/U_FavoritesFeature.h"

#include "favorites/U_DowntoLocal.h"
#include "favorites/U_Favorites.h"
#include "session/AppContext.h"
#include "platform/Folders.h"
#include "favorites/Workbook.h"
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
        auto open = std::make_shared<QPointer<QDialog>>();
        return [&context, name, open] {
            if (*open) {
                (*open)->raise();
                (*open)->activateWindow();
                return;
            }
            auto *window = context.Hub.Create<QDialog>(name);
            if (!window)
                return;
            *open = window;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setWindowModality(Qt::ApplicationModal);
            QObject::connect(
                &context.Hub, &QObject::destroyed, window, [open] { delete open->data(); });
            QObject::connect(&context.Hub, &TSessionHub::LoggingOff, window, &QDialog::close);
            window->show();
        };
    }

} // namespace

void InstallFavorites(TAppContext &context)
{
    SweepWorkbookLeftovers(DesktopFolder());
    context.Hub.RegisterWindow(FavoritesUploadWindowName,
        [&context]() -> QObject * { return new Tfrm_Favorites(context); });
    context.Hub.RegisterWindow(FavoritesDownloadBriefWindowName,
        [&context]() -> QObject * { return new Tfrm_Export(context, 1); });
    context.Hub.RegisterWindow(FavoritesDownloadWwwWindowName,
        [&context]() -> QObject * { return new Tfrm_Export(context, 2); });

    context.Hub.RegisterCommand(
        commands::FavoritesUpload, OpenOnce(context, FavoritesUploadWindowName));
    context.Hub.RegisterCommand(
        commands::FavoritesDownloadBrief, OpenOnce(context, FavoritesDownloadBriefWindowName));
    context.Hub.RegisterCommand(
        commands::FavoritesDownloadWww, OpenOnce(context, FavoritesDownloadWwwWindowName));
}

} // namespace pintaro
