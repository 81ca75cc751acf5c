#include "collect/U_CollectFeature.h"

#include "collect/CollectTexts.h"
#include "collect/U_Capture.h"
#include "collect/U_Collected.h"
#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/UiServices.h"

#include <QtCore/QPointer>
#include <memory>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    inline constexpr TBiText ScreenUnreadable { u"无法读取屏幕图像。",
        u"The screen could not be read." };

    void RunCapture(TAppContext &context, Tfrm_Collected &dialog)
    {
        const QPixmap screen = GrabDesktop();
        if (screen.isNull()) {
            Ui().ShowNotice(context.Text(ScreenUnreadable));
            return;
        }
        Tfrm_Capture capture(context.Language.Type, screen);
        if (capture.exec() == QDialog::Accepted && !capture.PictureFile.isEmpty())
            dialog.OpenWithPicture(capture.PictureFile);
    }

} // namespace

void InstallCollect(TAppContext &context)
{
    // The one dialog of the run, created hidden when first asked for and
    // freed with the hub that hands it its replies.
    auto instance = std::make_shared<QPointer<Tfrm_Collected>>();
    const auto dialog = [&context, instance]() -> Tfrm_Collected & {
        if (!*instance) {
            *instance = new Tfrm_Collected(context);
            QObject::connect(&context.Hub, &QObject::destroyed, *instance,
                [instance] { delete instance->data(); });
        }
        return **instance;
    };
    context.Hub.RegisterWindow(
        windows::CollectDialog, [dialog]() -> QObject * { return &dialog(); });

    context.Hub.RegisterCommand(
        commands::CollectBookmark, [dialog] { dialog().OpenOnPage(Tfrm_Collected::PageBrief); });
    context.Hub.RegisterCommand(
        commands::CollectNote, [dialog] { dialog().OpenOnPage(Tfrm_Collected::PageNote); });
    context.Hub.RegisterCommand(
        commands::CollectRecommend, [dialog] { dialog().OpenOnPage(Tfrm_Collected::PageUp); });
    context.Hub.RegisterCommand(
        commands::CollectReminder, [dialog] { dialog().OpenForReminder(); });
    context.Hub.RegisterCommand(
        commands::Capture, [&context, dialog] { RunCapture(context, dialog()); });

    QObject::connect(&context.Hub, &TSessionHub::SessionStarted, &context.Hub,
        [dialog] { dialog().StartSmsCheck(); });
    QObject::connect(&context.Hub, &TSessionHub::FriendsChanged, &context.Hub,
        [dialog] { dialog().RefreshFriendLists(); });
}

} // namespace pintaro
