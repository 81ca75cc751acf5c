#pragma once

// The collect dialog: the one window through which the user puts something
// into his account (a collected page, a navigation site, a recommendation,
// a note, a reminder) or sends a captured picture, and shares it with
// friends. Created once, hidden; closing only hides it.
//
// The dialog is the frame: the header, the tabs, where the window stands,
// which page shows and whether the friend list is open. Each page is its
// own widget (U_BookmarkPage.h and its neighbours) and does its own checks
// and saves.

#include "collect/CollectActions.h"
#include "collect/U_BookmarkPage.h"
#include "collect/U_CollectWidgets.h"
#include "collect/U_NotePage.h"
#include "collect/U_PicturePage.h"
#include "collect/U_RecommendPage.h"
#include "collect/U_ReminderPage.h"
#include "collect/U_ShareBlock.h"
#include "session/SessionTexts.h"

#include <QtCore/QVariantMap>
#include <QtWidgets/QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QTabWidget;

namespace pintaro {

class TAppContext;

class Tfrm_Collected : public QWidget
{
    Q_OBJECT
public:
    enum Page { PageBrief = 0, PageWww, PageNote, PageUp, PageWaitDeal, PagePic };

    explicit Tfrm_Collected(TAppContext &context, QWidget *parent = nullptr);
    ~Tfrm_Collected() override;

    TAppContext &Context;
    TCollectActions Actions;

    bool IsShown = false;
    bool FriendPanelHidden = true;
    bool ResetReminderOnShow = false;
    bool SkipDetection = false;
    // Fills the proposed page (SiteInfo()); the desktop's detection unless
    // replaced.
    std::function<void()> Detect;
    // The free area of the screen the dialog opens on (the one it was left
    // on, else the one under the mouse); the desktop's unless replaced.
    std::function<QRect(const QPoint &near)> ScreenArea;

    // --- openers
    // Collect button, hotkey, tray: needs a signed-in session with a group
    // list; a notice otherwise. Shows the dialog on the page.
    bool OpenOnPage(int page);
    bool OpenForReminder();
    void OpenForReceivedItem(
        const QString &title, const QString &url, const QString &sourceJid, bool brief);
    // The note as received: its text, and the sender's styled rendering of
    // it (HTML, shown without pictures) when one came.
    void OpenForReceivedNote(const QString &noteText, const QString &noteStyle = {});
    // kept from a received reminder: content, keywords, expire, alarm, type
    void OpenForReceivedReminder(const TPending &reminder);
    // The notification windows' way in, by the hub's window name: "page"
    // (brief, www, note, reminder) and the fields of that page ("title",
    // "url", "sourceJid"; "noteText", "noteStyle"; "content", "keywords", "noDueDate",
    // "endDate", "remindDate", "hour", "minute", "checkChat", "checkSms").
    Q_INVOKABLE void OpenReceived(const QVariantMap &fill);
    // The capture tool's picture.
    bool OpenWithPicture(const QString &file);
    void RefreshFriendLists();
    // After each sign-in: the SMS box waits for the binding state.
    void StartSmsCheck();

    void ShowSequence();
    void FillReminderPage(const QString &content, const QString &keywords, bool noDueDate,
        const QDate &endDate, const QDate &remindDate, int hour, int minute, bool chat, bool sms);
    void SelectPage(int page, bool runSwitch);
    void CloseDialog();
    int CurrentPage() const;

    // --- controls
    QTabWidget *PageControl = nullptr;
    QLabel *lbl_Title = nullptr; // "Label19"
    TLinkLabel *lbl_MyPintaro = nullptr; // "Label14"
    TLinkLabel *lbl_HotList = nullptr; // "Label21"
    TLinkLabel *lbl_Minimise = nullptr; // "Label20"
    TLinkLabel *lbl_Close = nullptr; // "Label18"
    // The pages, in the order of Page.
    TBookmarkPage *Brief = nullptr, *Www = nullptr;
    TNotePage *Note = nullptr;
    TRecommendPage *Recommend = nullptr;
    TReminderPage *Reminder = nullptr;
    TPicturePage *Picture = nullptr;

    // --- actions (the handlers of the controls; the pages do the work)
    void GridCellClicked(Page page, int row, int column);
    // Ctrl+Enter from any field: the page's save (into the selected group on
    // the bookmark pages).
    void SaveFromKeyboard();
    void SetNoteColour(const QColor &colour);
    void ToggleNoteList();
    void CopyOnlyClick(Page page);
    void AddGroupClick();
    void NoteSaveClick();
    void NoteCopyOnlyClick();
    void ReminderAddClick();
    void ResetReminderPage();
    void QuickDueDate(int days);
    void NoneToggled();
    void UpdateSmsLink();
    void SmsLinkClick();
    void PictureSendClick();
    void PictureCancelClick();
    void ToggleFriendList(TShareBlock &share);
    void FillGrids();
    TShareBlock *ShareOf(int page);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString Text(const TBiText &text) const;
    QWidget *BuildHeader();
    void BuildPages();
    void ConnectPage(TCollectPage *page, Page index);
    void SetCaptions();
    void ClearPages();
    void FillFoundPage();
    void PageSwitched(int page);
    void AdjustHeight();
    // After the service said the item exists: the dialog again, on the page
    // and with the fields as they were when saving.
    void ReopenWith(int page, const QStringList &fields, bool isPublic);
    TCollectPage *PageAt(int page) const;
    TBookmarkPage *BookmarkPage(int page) const;
    // The focus where the user goes on: the first group when the page holds
    // a name and an address, else the page's first field.
    void FocusFirstField();
    QRect CurrentArea() const;
    void PlaceOnScreen();
    void SavePlace();

    int m_previousPage = 0;
    bool m_selectingFromCode = false;
    QScrollArea *m_pages = nullptr;
    QWidget *m_header = nullptr;
};

} // namespace pintaro
