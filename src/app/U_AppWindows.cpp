/*
 * Implements the desktop side of UiServices on Qt widgets and the shared TAppContext, and wires
 * the program's windows together. TDesktopUiServices sends notices to ShowNoticeIn with the
 * worker's current proxy, shows modal message boxes and file dialogs over the active window, and
 * leaves the event loop on Quit. TWindowRoles is an application-wide event filter, installed by
 * InstallWindowRoles, that names top-level windows when they show and schedules a memory release
 * when they hide. InstallFeatures sets up the feature folders in a fixed order and registers the
 * factory that builds login windows.
 */
#include "app/U_AppWindows.h"

#include "app/U_Login.h"
#include "app/U_Message.h"
#include "app/UpdateHandoff.h"
#include "collect/U_CollectFeature.h"
#include "favorites/U_FavoritesFeature.h"
#include "link/CommunicateThread.h"
#include "notify/U_NotifyFeature.h"
#include "platform/MemoryRelease.h"
#include "search/U_SearchFeature.h"
#include "session/AppContext.h"
#include "session/U_Main.h"
#include "session/U_PlainText.h"
#include "session/U_SessionWindows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

namespace pintaro {

TDesktopUiServices::TDesktopUiServices(TAppContext &context)
    : m_context(context)
{
}

TDesktopUiServices::~TDesktopUiServices()
{
    // Empties the notice list in the destructor body, while the object's members and QObject base
    // still exist.
    Notices.Clear();
}

void TDesktopUiServices::ShowNotice(
    const QString &text, const QString &updateUrl, const QString &updateVersion)
{
    // The proxy is read when the notice is shown, so an update offered by the notice downloads
    // through the proxy the worker holds at that moment, copied field by field into a
    // DownloadProxy.
    const TProxyInfo proxy = m_context.Worker->Proxy.Get();
    ShowNoticeIn(Notices, this, text, updateUrl,
        DownloadProxy {
            proxy.ProxyType, proxy.Address, proxy.Port, proxy.User, proxy.PasswordText },
        updateVersion);
}

void TDesktopUiServices::InfoBox(const QString &caption, const QString &text)
{
    // Modal: it blocks until dismissed, parented to the active window, or to none if no window is
    // active.
    QMessageBox::information(QApplication::activeWindow(), caption, text);
}

bool TDesktopUiServices::AskYesNo(const QString &caption, const QString &text)
{
    // Only the Yes button gives true; any other way of closing the box gives false.
    return QMessageBox::question(
               QApplication::activeWindow(), caption, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

namespace {

    // The file dialog's own words, in the program's language rather than
    // the toolkit's default English.
    constexpr TBiText LookInWord { u"查找范围：", u"Look in:" };
    constexpr TBiText FileNameWord { u"文件名：", u"File name:" };
    constexpr TBiText FileTypeWord { u"文件类型：", u"Files of type:" };
    constexpr TBiText OpenWord { u"打开", u"Open" };
    constexpr TBiText SaveWord { u"保存", u"Save" };
    constexpr TBiText CancelWord { u"取消", u"Cancel" };

} // namespace

QString TDesktopUiServices::RunFileDialog(
    bool save, const QString &caption, const QString &folder, const QString &filter)
{
    // The toolkit's translation, where the system has it, gives the rest of
    // the dialog (tool tips, column titles, menus) in the same language.
    QTranslator toolkit;
    // The order of the && chain matters. The toolkit file is loaded only on a Chinese setting and
    // installed only if loading succeeded, and translated records whether it has to be removed
    // again.
    const bool translated = m_context.Language.IsChinese()
        && toolkit.load(
            QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(&toolkit);
    QFileDialog dialog(QApplication::activeWindow(), caption, folder, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::LookIn, m_context.Text(LookInWord));
    dialog.setLabelText(QFileDialog::FileName, m_context.Text(FileNameWord));
    dialog.setLabelText(QFileDialog::FileType, m_context.Text(FileTypeWord));
    dialog.setLabelText(QFileDialog::Accept, m_context.Text(save ? SaveWord : OpenWord));
    dialog.setLabelText(QFileDialog::Reject, m_context.Text(CancelWord));
    // A dialog that is accepted with no selected file still counts as no choice.
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // Removed as soon as the dialog is done, so windows opened later are not translated by the
    // toolkit file.
    if (translated)
        QCoreApplication::removeTranslator(&toolkit);
    // An empty string means nothing was chosen; otherwise the first selected path is returned.
    return chosen ? dialog.selectedFiles().constFirst() : QString();
}

QString TDesktopUiServices::OpenFileName(
    const QString &caption, const QString &folder, const QString &filter)
{
    return RunFileDialog(false, caption, folder, filter);
}

QString TDesktopUiServices::SaveFileName(
    const QString &caption, const QString &folder, const QString &filter)
{
    return RunFileDialog(true, caption, folder, filter);
}

bool TDesktopUiServices::OpenUrl(const QString &url)
{
    return OpenUrlWithSetting(url);
}

void TDesktopUiServices::Quit()
{
    // Quitting while the first login window is up ends the start as well.
    if (m_context.Session->StartOutcome == TStartOutcome::Waiting)
        m_context.Session->StartOutcome = TStartOutcome::Closed;
    // Leaves the event loop with code 0 after the start outcome has been recorded.
    QCoreApplication::exit(0);
}

void TDesktopUiServices::RestartIntoUpdate()
{
    pintaro::RestartIntoUpdate();
}

namespace {

    // Application-wide filter that sees every object's events. It always returns false, so no
    // event is blocked, and it acts only on Show and Hide of top-level widgets.
    class TWindowRoles : public QObject
    {
    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            const QEvent::Type type = event->type();
            if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
                return false;
            auto *widget = static_cast<QWidget *>(watched);
            if (!widget->isWindow())
                return false;
            // Hiding any top-level window schedules a memory release. Showing sets a role only
            // when none is set yet, so a role given elsewhere stays.
            if (type == QEvent::Hide)
                ScheduleMemoryRelease(); // what the window held goes back
            else if (widget->windowRole().isEmpty())
                widget->setWindowRole(WindowRoleOf(*widget));
            return false;
        }
    };

} // namespace

// Uses the object name first; otherwise the class name without its namespace. "pintaro::Tfrm_Main"
// becomes "Tfrm_Main", because mid starts after the last ':'; a name with no ':' gives index -1
// and mid(0) keeps the whole name.
QString WindowRoleOf(const QObject &window)
{
    if (!window.objectName().isEmpty())
        return window.objectName();
    const QString className = QString::fromLatin1(window.metaObject()->className());
    return className.mid(className.lastIndexOf(u':') + 1);
}

void InstallWindowRoles()
{
    // Function-local static, so a single filter object exists for the program's lifetime. Nothing
    // is installed before an application object exists.
    static TWindowRoles roles;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(&roles);
}

void InstallFeatures(TAppContext &context, Tfrm_Main &main)
{
    // Before any feature window: what others wrote shows as text in all of them.
    InstallPlainTextLabels();
    // The features, each from its own folder, come here.
    InstallCollect(context);
    InstallNotify(context);
    InstallFavorites(context);
    InstallSearch(context);
    // Last: the floating window and the tray menu look up the commands above.
    InstallSessionWindows(context, main);

    // The factory captures context and main by reference, so both must outlive the hub's use of
    // it. Each call builds a new login window with no Qt parent, since Tfrm_Login's constructor
    // passes nullptr.
    context.Hub.RegisterWindow(LoginWindowName, [&context, &main]() -> QObject * {
        return new Tfrm_Login(context.Worker.get(), &context.Settings, &context.Self, &main);
    });
}

} // namespace pintaro
