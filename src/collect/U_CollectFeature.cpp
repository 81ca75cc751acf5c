/*
 * Wires the collect dialog into the session hub and runs the screen capture that hands it a
 * picture. InstallCollect keeps one dialog, created on first use, and shares it among a window
 * entry, the commands that open it on a page or start a capture, and the session signals that it
 * forwards. The capture command picks a grab route from the environment and passes the grabber to
 * CaptureWith. CaptureWith asks the grabber, waits for its later answer, then shows the
 * full-screen capture tool from the event loop and gives the saved file to the dialog. A shared
 * holder keeps the grabber alive until that posted step has taken it.
 */
#include "collect/U_CollectFeature.h"

#include "collect/CollectTexts.h"
#include "collect/U_Capture.h"
#include "collect/U_Collected.h"
#include "foundation/Settings.h"
#include "platform/AccessibilityPages.h"
#include "platform/ScreenshotPortal.h"
#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/FloatingWindow.h"
#include "session/UiServices.h"

#include <QtCore/QPointer>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <memory>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    inline constexpr TBiText ScreenUnreadable { u"无法读取屏幕图像。",
        u"The screen could not be read." };
    inline constexpr TBiText NoScreenSession { u"本桌面既不是X11也不是Wayland会话。",
        u"This desktop is neither an X11 nor a Wayland session." };

    // When no grabber can be made for the chosen route, both texts go into one notice and nothing
    // is requested.
    void RunCapture(TAppContext &context, Tfrm_Collected &dialog)
    {
        std::shared_ptr<ScreenGrabber> grabber
            = MakeScreenGrabber(ChooseScreenGrabRoute(QProcessEnvironment::systemEnvironment()));
        if (!grabber) {
            Ui().ShowNotice(context.Text(ScreenUnreadable) + u' ' + context.Text(NoScreenSession));
            return;
        }
        CaptureWith(context, dialog, std::move(grabber));
    }

} // namespace

void CaptureWith(TAppContext &context, Tfrm_Collected &dialog,
    std::shared_ptr<ScreenGrabber> grabber, std::function<int(Tfrm_Capture &)> runTool)
{
    // The default runs the tool modally; a caller can pass its own runTool to return a result
    // without showing anything.
    if (!runTool)
        runTool = [](Tfrm_Capture &tool) { return tool.exec(); };
    // The QPointer becomes null if the dialog is destroyed before the answer comes, so the posted
    // step checks it rather than use a dangling reference.
    QPointer<Tfrm_Collected> target(&dialog);
    // The grabber lives until it answered (the portal answers later), and a
    // little longer: it goes, and the tool comes, once its own call that
    // brought the answer has returned.
    auto pending = std::make_shared<std::shared_ptr<ScreenGrabber>>(std::move(grabber));
    // The reference is taken before the holder is captured. It stays valid because the holder
    // keeps the grabber alive until the posted step moves it out.
    ScreenGrabber &asked = **pending;
    asked.Request([&context, target, pending, runTool](const TScreenPicture &outcome) {
        // Posting with a zero delay keeps the tool out of the grabber's own callback. Moving
        // *pending into done gives the grabber to the posted step and leaves the holder empty.
        QTimer::singleShot(0, &context.Hub,
            [&context, target, runTool, outcome, done = std::move(*pending)]() mutable {
                // The grabber ends here, after the callback that delivered the answer has
                // returned.
                done.reset();
                // A cancel on the desktop, or a dialog that is gone meanwhile, ends quietly with
                // no notice.
                if (outcome.Result == TScreenPicture::Cancelled || !target)
                    return;
                QString why;
                // A null picture comes back with its reason in why, which the notice shows in
                // parentheses after the general text.
                const QPixmap screen = DesktopPicture(outcome, &why);
                if (screen.isNull()) {
                    Ui().ShowNotice(context.Text(ScreenUnreadable) + u" ("_s + why + u')');
                    return;
                }
                // The tool covers the screen under the mouse, with that
                // screen's piece of the desktop, so that a selection maps to
                // the pixels under it on any monitor.
                QScreen *where = QGuiApplication::screenAt(QCursor::pos());
                // screenAt gives null when the cursor is on no screen. The primary screen stands
                // in, and that too can be null.
                if (!where)
                    where = QGuiApplication::primaryScreen();
                Tfrm_Capture capture(context.Language.Type, ScreenPicture(screen, where));
                // Without any screen the tool keeps its own size and position.
                if (where) {
                    capture.move(where->geometry().topLeft());
                    capture.resize(where->geometry().size());
                    capture.setWindowState(Qt::WindowFullScreen);
                }
                // target is checked again because the modal run spins the event loop, during which
                // the dialog may be destroyed. An empty PictureFile leaves the dialog untouched.
                if (runTool(capture) == QDialog::Accepted && !capture.PictureFile.isEmpty()
                    && target)
                    target->OpenWithPicture(capture.PictureFile);
            });
    });
}

// Every command, the window entry and the signal handlers capture the same holder, so all of them
// reach one dialog.
void InstallCollect(TAppContext &context)
{
    // The user's choice in the settings; the bus forgets it at logout.
    if (context.Settings.ReadBool(settings::UseAccessibilityBus))
        SetAccessibilityBusEnabled(true);
    // The one dialog of the run, created hidden when first asked for and
    // freed with the hub that hands it its replies.
    auto instance = std::make_shared<QPointer<Tfrm_Collected>>();
    // Returns a reference and creates the dialog on the first call, whatever asks for it first.
    const auto dialog = [&context, instance]() -> Tfrm_Collected & {
        if (!*instance) {
            *instance = new Tfrm_Collected(context);
            // The dialog is the connection's context, so the connection drops if the dialog goes
            // first. When the hub is destroyed, the dialog is deleted through the holder.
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
    // Only the capture command carries a menu entry, placed in the pages section.
    TMenuEntry capture;
    capture.ObjectName = QStringLiteral("N_CaptureScreen");
    capture.Caption = CaptureCaption;
    capture.Icon = 8;
    capture.Section = menusection::Pages;
    capture.Order = 70;
    context.Hub.RegisterCommand(
        commands::Capture, [&context, dialog] { RunCapture(context, dialog()); },
        std::move(capture));

    // Each signal creates the dialog hidden if it does not exist yet. The hub is the context, so
    // these handlers last as long as the hub.
    QObject::connect(&context.Hub, &TSessionHub::SessionStarted, &context.Hub,
        [dialog] { dialog().StartSmsCheck(); });
    QObject::connect(&context.Hub, &TSessionHub::FriendsChanged, &context.Hub,
        [dialog] { dialog().RefreshFriendLists(); });
}

} // namespace pintaro
