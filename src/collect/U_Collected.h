#pragma once

// The collect dialog: the one window through which the user puts something
// into his account (a collected page, a navigation site, a recommendation,
// a note, a reminder) or sends a captured picture, and shares it with
// friends. Created once, hidden; closing only hides it.

#include "collect/CollectActions.h"
#include "session/SessionTexts.h"

#include <QtCore/QVariantMap>
#include <QtWidgets/QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QToolButton;
class QTreeWidget;

namespace pintaro {

class TAppContext;
class TGroupList;
class TLinkLabel;
class TPictureArea;
class Tfrm_Bind;

// A page's recipients field with its friend list.
struct TShareBlock
{
    QPushButton *Toggle = nullptr; // "共享"
    QLineEdit *SendTo = nullptr;
    QWidget *Panel = nullptr;
    QTreeWidget *Tree = nullptr;
    QPushButton *CopyOnly = nullptr; // "只抄送不保存"; none on some pages
};

// The brief and www pages.
struct TBookmarkPage
{
    QRadioButton *Pub = nullptr, *Pri = nullptr;
    QLineEdit *Name = nullptr, *Url = nullptr, *Tag = nullptr;
    TShareBlock Share;
    QLabel *GridCaption = nullptr;
    TLinkLabel *AddGroup = nullptr;
    QTableWidget *Grid = nullptr;
};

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
    QString PictureFile;
    // How long the picture upload may wait for the image store.
    int UploadTimeoutMs = 60000;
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
    QLabel *Label19 = nullptr;
    TLinkLabel *Label14 = nullptr, *Label21 = nullptr, *Label18 = nullptr, *Label20 = nullptr;
    TBookmarkPage Brief, Www;

    QRadioButton *rbtn_Note_Pub = nullptr, *rbtn_Note_Pri = nullptr;
    QTextEdit *WB = nullptr;
    // The note's format bar: bold, italic, underline, colour, list.
    QToolButton *btn_Bold = nullptr, *btn_Italic = nullptr, *btn_Underline = nullptr,
                *btn_Colour = nullptr, *btn_List = nullptr;
    QString memo_Note; // a received note's text, loaded on the page switch
    QString memo_NoteStyle; // and its styled rendering
    QLineEdit *Edt_Note_Tag = nullptr;
    TShareBlock NoteShare;
    QPushButton *btn_OK = nullptr, *btn_Cancel = nullptr;

    QLineEdit *Edt_Up_Name = nullptr, *Edt_Up_Url = nullptr;
    QPlainTextEdit *Mmo_Up_Comment = nullptr;
    QCheckBox *chk_SendMsgToMe = nullptr;
    QLabel *Label16 = nullptr;
    QTableWidget *grid_Up = nullptr;

    QRadioButton *rbtn_WaitDeal_Pub = nullptr, *rbtn_WaitDeal_Pri = nullptr;
    QPlainTextEdit *memo_WD_Content = nullptr;
    QLineEdit *edt_Keyword = nullptr;
    QDateEdit *dtp_EndDate = nullptr, *dtp_Remind = nullptr;
    QCheckBox *chkbx_None = nullptr, *chk_WD_Chat = nullptr, *chk_WD_SortMessage = nullptr;
    TLinkLabel *lbl_WD_Today = nullptr, *lbl_WD_Tomorrow = nullptr, *lbl_WD_AfterTomorrow = nullptr,
               *lbl_WD_NextWeekday = nullptr, *lbl_WD_Band = nullptr;
    QComboBox *cmbx_Hour = nullptr, *cmbx_Min = nullptr;
    TShareBlock WaitDealShare;
    QPushButton *btn_WD_Add = nullptr, *btn_WD_Cancel = nullptr;

    TPictureArea *Img_Pic_Preview = nullptr;
    TShareBlock PicShare;
    QLineEdit *Edt_Pic_Path = nullptr;
    QPushButton *btn_Pic_SendTo = nullptr, *Button6 = nullptr, *btn_Pic_SaveTo = nullptr,
                *btn_Pic_CopyToClipboard = nullptr, *btn_Pic_Browse = nullptr;

    // --- actions (the handlers of the controls)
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
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString Text(const TBiText &text) const;
    void Notice(const TBiText &text) const;
    QWidget *BuildHeader();
    QWidget *BuildBookmarkPage(TBookmarkPage &page, Page index);
    QWidget *BuildNotePage();
    QWidget *BuildRecommendPage();
    QWidget *BuildReminderPage();
    QWidget *BuildPicturePage();
    QWidget *BuildShareBlock(TShareBlock &share, bool withCopyOnly);
    QWidget *BuildFormatBar(QWidget *parent);
    void UpdateFormatBar();
    void SetTabOrder();
    QTableWidget *BuildGrid(Page page);
    void SetCaptions();
    void FillGrid(QTableWidget *grid, const TGroupList &groups);
    void BuildFriendTree(QTreeWidget *tree);
    void SetFriendListShown(TShareBlock &share, bool shown);
    void UpdateRecipients(TShareBlock &share);
    void PageSwitched(int page);
    void AdjustHeight();
    void ClearNoteEditor();
    void ClearPicture();
    bool SaveBookmarkFromGrid(Page page, int row, int column);
    // False, after a notice naming them, when an entry of the recipients
    // text reaches no friend.
    bool RecipientsAccepted(const QString &recipients);
    // After the service said the item exists: the dialog again, on the page
    // and with the fields as they were when saving.
    void ReopenWith(int page, const QStringList &fields, bool isPublic);
    QTableWidget *GridOf(int page) const;
    // The focus where the user goes on: the first group when the page holds
    // a name and an address, else the page's first field.
    void FocusFirstField();
    QRect CurrentArea() const;
    void PlaceOnScreen();
    void SavePlace();

    int m_previousPage = 0;
    bool m_selectingFromCode = false;
    bool m_uploading = false;
    // The SMS binding of this sign-in is known (the query answered).
    bool m_smsStateKnown = false;
    QScrollArea *m_pages = nullptr;
    QWidget *m_header = nullptr;
    Tfrm_Bind *m_bind = nullptr;
};

} // namespace pintaro
