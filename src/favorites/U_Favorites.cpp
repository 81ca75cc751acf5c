/*
 * Runs the upload window. On first show it reads every browser store into a staging tree on a
 * worker thread, copies that tree into Top and shows it in the check tree. It then turns the
 * ticked nodes into an upload. The load goes showEvent, then TimerShow, then LoadFavorites, then
 * the thread, then FavoritesRead, and m_loaded with m_loader keeps it to one load per window. An
 * upload to navigation sites first asks for the account's count, which may bring up the advice
 * dialog. StartUpload then runs Upload, whose progress restarts TimerStall and whose end closes
 * the window.
 */
#include "favorites/U_Favorites.h"

#include "favorites/FavHtml.h"
#include "favorites/FavoritesRequests.h"
#include "favorites/FavoritesTexts.h"
#include "favorites/U_FavCheckTree.h"
#include "favorites/U_UploadMsg.h"
#include "favorites/U_WWWPreview.h"
#include "link/CommunicateThread.h"
#include "session/AppContext.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtCore/QThread>
#include <QtGui/QScreen>
#include <QtGui/QShowEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ft = favtext;

namespace {

    // Maximum length in characters of the loading animation's trail; each TimerGet tick adds two
    // ("> "), so five ticks reach 10 and the sixth resets to the bare caption, one cycle every
    // three seconds at 500 ms.
    constexpr int AnimationLength = 10;

} // namespace

// FollowUpload comes after BuildControls because its handlers use Gauge and TimerStall. The reader
// gets the same folder and link images for all six listed families, so a node looks the same
// whichever browser it came from.
Tfrm_Favorites::Tfrm_Favorites(TAppContext &context, QWidget *parent)
    : QDialog(parent)
    , Context(context)
    , Upload(context.Hub)
    , NavigationCount(context.Hub)
{
    setFont(WindowFont());
    setWindowTitle(Caption(ft::UploadCaption));
    setWindowFlags(
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(592, 468);
    BuildControls();
    ConnectControls();
    Reader.SetImages(TStoreFamily::InternetExplorer, UploadImageFolder, UploadImageLink);
    for (const TStoreFamily family : { TStoreFamily::Netscape, TStoreFamily::Opera,
             TStoreFamily::Msn, TStoreFamily::FirefoxPlaces, TStoreFamily::Chromium })
        Reader.SetImages(family, UploadImageFolder, UploadImageLink);
    Reader.ProfileImage = UploadImageProfile;
    FollowUpload();
}

void Tfrm_Favorites::BuildControls()
{
    // The tree gets stretch 1, so it takes all spare height between the strip above and the
    // buttons below.
    auto *layout = new QVBoxLayout(this);
    auto *strip = new QHBoxLayout;
    lbl_LoadState = new QLabel(Caption(ft::Loading), this);
    lbl_LoadState->setObjectName(QStringLiteral("Label1"));
    QFont bold = lbl_LoadState->font();
    bold.setBold(true);
    lbl_LoadState->setFont(bold);
    layout->addWidget(lbl_LoadState);
    rbtn_Brief = new QRadioButton(Caption(ft::Brief), this);
    rbtn_WWW = new QRadioButton(Caption(ft::Www), this);
    rbtn_Brief->setChecked(true);
    lbl_Att = new QLabel(Caption(ft::Attrib), this);
    CheckBox_Pub = new QCheckBox(Caption(ft::Public), this);
    CheckBox_Pub->setChecked(true);
    lbl_Sel = new QLabel(Caption(ft::Select), this);
    chk_SelAll = new QCheckBox(Caption(ft::SelectAll), this);
    lbl_Progress = new QLabel(Caption(ft::Progress), this);
    Gauge = new QProgressBar(this);
    // The range 0 to 100 matches the percent values passed to OnProgress and the 100 set by
    // UploadFinished.
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    Gauge->setTextVisible(true);
    Gauge->setFixedWidth(120);
    QPalette navy = Gauge->palette();
    navy.setColor(QPalette::Highlight, QColor(0, 0, 128));
    Gauge->setPalette(navy);
    for (QWidget *w : std::initializer_list<QWidget *> {
             rbtn_Brief, rbtn_WWW, lbl_Att, CheckBox_Pub, lbl_Sel, chk_SelAll })
        strip->addWidget(w);
    strip->addStretch(1);
    strip->addWidget(lbl_Progress);
    strip->addWidget(Gauge);
    layout->addLayout(strip);

    TreeBookMarks = new TFavCheckTree(this);
    // This allows drag, drop and delete on the tree; its DeleteRequested and FilesDropped signals
    // are wired in ConnectControls.
    TreeBookMarks->SetEditable(true);
    layout->addWidget(TreeBookMarks, 1);

    auto *bottom = new QHBoxLayout;
    btn_Import = new QPushButton(Caption(ft::Import), this);
    btn_Preview = new QPushButton(Caption(ft::Preview), this);
    bottom->addStretch(1);
    bottom->addWidget(btn_Import);
    bottom->addWidget(btn_Preview);
    layout->addLayout(bottom);
    // Import stays off until FavoritesRead, and Preview until RadioClicked sees the navigation
    // target chosen.
    btn_Import->setEnabled(false);
    btn_Preview->setEnabled(false);
}

void Tfrm_Favorites::ConnectControls()
{
    // The single-shot 100 ms delay lets the window paint before loading begins; TimerGet repeats
    // every 500 ms to animate the label.
    TimerShow.setInterval(100);
    TimerShow.setSingleShot(true);
    TimerGet.setInterval(500);
    connect(&TimerShow, &QTimer::timeout, this, &Tfrm_Favorites::TimerShowTimer);
    connect(&TimerGet, &QTimer::timeout, this, &Tfrm_Favorites::TimerGetTimer);
    connect(rbtn_Brief, &QRadioButton::clicked, this, &Tfrm_Favorites::RadioClicked);
    connect(rbtn_WWW, &QRadioButton::clicked, this, &Tfrm_Favorites::RadioClicked);
    connect(chk_SelAll, &QCheckBox::clicked, this, &Tfrm_Favorites::chk_SelAllClick);
    connect(btn_Import, &QPushButton::clicked, this, &Tfrm_Favorites::btn_ImportClick);
    connect(btn_Preview, &QPushButton::clicked, this, &Tfrm_Favorites::btn_PreviewClick);
    connect(TreeBookMarks, &TFavCheckTree::DeleteRequested, this, &Tfrm_Favorites::DeleteNodeAsked);
    connect(TreeBookMarks, &TFavCheckTree::FilesDropped, this, &Tfrm_Favorites::FilesDropped);
}

void Tfrm_Favorites::FollowUpload()
{
    // A connection lost during the upload takes its replies along; the
    // window must not wait for them for ever.
    TimerStall.setSingleShot(true);
    // Because every progress report restarts this one-minute timer, it fires only after a full
    // minute with no reply.
    TimerStall.setInterval(60000);
    connect(&TimerStall, &QTimer::timeout, this, &Tfrm_Favorites::UploadStalled);
    Upload.OnProgress = [this](int percent) {
        Gauge->setValue(percent);
        TimerStall.start();
    };
    Upload.OnFinished = [this] { UploadFinished(); };
    // Every request of the upload is in the outbox from the start.
    Upload.FileAhead = [this](const QString &stanza, qint64 provider, QObject *owner) {
        // Upload hands each request to the hub's Reserve and gets back whatever Reserve returns.
        return Context.Hub.Reserve(stanza, provider, owner);
    };
}

Tfrm_Favorites::~Tfrm_Favorites()
{
    // The reader writes into this window's members until it ends.
    if (m_loader) {
        // This blocks until LoadInto returns, so closing during a slow read waits here.
        m_loader->wait();
        delete m_loader;
    }
}

void Tfrm_Favorites::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The timer is checked so a repeated show neither re-centres nor restarts a pending load. If
    // the thread is already running, the timer restarts and LoadFavorites then returns at its own
    // guard.
    if (m_loaded || TimerShow.isActive())
        return;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    TimerShow.start();
}

void Tfrm_Favorites::TimerShowTimer()
{
    LoadFavorites();
}

void Tfrm_Favorites::LoadFavorites()
{
    if (m_loaded || m_loader)
        return;
    // Stopping the timer matters when tests call this directly, so the pending timer does not call
    // it again.
    TimerShow.stop();
    btn_Import->setEnabled(false);
    m_animation.clear();
    lbl_LoadState->setText(Caption(ft::Loading));
    TimerGet.start();
    // The stores can be large or slow to reach (a network home, a browser
    // holding its database); they are read on a thread of their own so the
    // window keeps drawing and its animation runs. The reader touches only
    // its staging tree and the URL list until it is done.
    Reader.SetTarget(&Staging);
    m_loader = QThread::create([this] { Reader.LoadInto(UrlTexts); });
    // The receiver lives on the window's thread, so FavoritesRead runs there as a queued call once
    // the reader thread ends.
    connect(m_loader, &QThread::finished, this, &Tfrm_Favorites::FavoritesRead);
    m_loader->start();
}

void Tfrm_Favorites::FavoritesRead()
{
    // finished is emitted just before the thread really ends, so the wait makes deleting it safe.
    m_loader->wait();
    delete m_loader;
    m_loader = nullptr;
    // Top is cleared first so a copy never adds to an earlier one. NodeCounter carries on, so
    // nodes added later by dropped files keep counting from here.
    Top.Clear();
    CopyStagingTree(Staging, UrlTexts, Top, NodeCounter);
    TreeBookMarks->ShowTree(Top);
    // This sets Preview's state now that there is a tree to preview.
    RadioClicked();
    TimerGet.stop();
    btn_Import->setEnabled(true);
    lbl_LoadState->setText(Caption(ft::Loaded));
    m_loaded = true;
}

void Tfrm_Favorites::TimerGetTimer()
{
    if (m_animation.size() >= AnimationLength) {
        m_animation.clear();
        lbl_LoadState->setText(Caption(ft::Loading));
        return;
    }
    m_animation += u"> "_s;
    lbl_LoadState->setText(Caption(ft::Loading) + u' ' + m_animation);
}

void Tfrm_Favorites::RadioClicked()
{
    btn_Preview->setEnabled(rbtn_WWW->isChecked());
}

void Tfrm_Favorites::chk_SelAllClick()
{
    TreeBookMarks->SetAllChecked(chk_SelAll->isChecked());
}

bool Tfrm_Favorites::UploadToBrief() const
{
    return rbtn_Brief->isChecked();
}

QString Tfrm_Favorites::PrivateFlag() const
{
    // The checkbox asks "public", but the flag sent means private: ticked gives "0" and unticked
    // gives "1".
    return CheckBox_Pub->isChecked() ? u"0"_s : u"1"_s;
}

TGroupList *Tfrm_Favorites::AccountGroups(int kind) const
{
    if (!Context.Session)
        return nullptr;
    // There is no list without a session; GroupKindWww selects Www and any other kind selects
    // Brief.
    return kind == GroupKindWww ? &Context.Session->Www : &Context.Session->Brief;
}

void Tfrm_Favorites::Build(int kind)
{
    Upload.AccountGroups = AccountGroups(kind);
    Upload.Build(Top, kind, PrivateFlag());
}

void Tfrm_Favorites::btn_ImportClick()
{
    // This ignores clicks while an upload runs or a count query is pending, so two uploads never
    // overlap.
    if (Upload.Running() || NavigationCount.Waiting())
        return;
    Build(UploadToBrief() ? GroupKindBrief : GroupKindWww);
    // A count of zero means nothing ticked produced a request.
    if (Upload.Expected() == 0) {
        Ui().ShowNotice(Caption(ft::NothingChosen));
        return;
    }
    if (UploadToBrief()) {
        StartUpload();
        return;
    }
    // The answer comes as a reply; the window stays in the program's loop
    // and the button stays off until it is there or the time is up.
    btn_Import->setEnabled(false);
    // section keeps the text before the first '/', so "user@host/res" becomes "user@host".
    const QString ownJid = Context.Worker ? Context.Worker->Jid : Context.Self.Jid;
    NavigationCount.Ask(ownJid.section(u'/', 0, 0),
        [this](std::optional<int> count) { NavigationCountArrived(count); });
}

void Tfrm_Favorites::NavigationCountArrived(std::optional<int> count)
{
    // No value means the query timed out; Import comes back on so the user can try again.
    if (!count) {
        btn_Import->setEnabled(true);
        Ui().ShowNotice(Caption(ft::CountTimedOut));
        return;
    }
    if (NeedsNavigationAdvice(*count)) {
        Tfrm_UploadMsg advice(this);
        advice.adjustSize();
        advice.move(geometry().center() - advice.rect().center());
        // Yes switches the target to bookmarks and rebuilds the upload as such. No keeps the
        // navigation build already made, so both answers go on to the upload.
        if (advice.exec() == QDialog::Accepted) {
            rbtn_Brief->setChecked(true);
            RadioClicked();
            Build(GroupKindBrief);
        }
    }
    StartUpload();
}

void Tfrm_Favorites::StartUpload()
{
    btn_Import->setEnabled(false);
    Gauge->setValue(0);
    Upload.Start();
    // The stall timer runs only if Start actually left an upload running.
    if (Upload.Running())
        TimerStall.start();
}

void Tfrm_Favorites::UploadStalled()
{
    // A late timeout after the upload has ended does nothing.
    if (!Upload.Running())
        return;
    Upload.Abandon();
    btn_Import->setEnabled(true);
    Ui().ShowNotice(Caption(ft::UploadStalled));
}

void Tfrm_Favorites::UploadFinished()
{
    TimerStall.stop();
    Gauge->setValue(100);
    btn_Import->setEnabled(true);
    // The window is closed before the notice, so the notice no longer sits on top of it.
    close();
    Ui().ShowNotice(Caption(ft::UploadComplete));
}

void Tfrm_Favorites::btn_PreviewClick()
{
    TGroupList groups(GroupKindWww);
    TUploadItems items;
    // These are separate lists built with flag "0", so the preview never touches Upload's state.
    BuildUploadLists(Top, GroupKindWww, u"0"_s, AccountGroups(GroupKindWww), groups, items);
    if (groups.Count() + items.Count() == 0) {
        Ui().ShowNotice(Caption(ft::NothingChosen));
        return;
    }
    // The order of the preview: ungrouped links first, then the new groups,
    // then the account's groups that receive links.
    TGroupList shown(GroupKindWww);
    const auto show = [&shown](const QString &id, const QString &name) {
        auto group = std::make_unique<TGroup>();
        group->Kind = GroupKindWww;
        group->GroupId = id;
        group->ParentId = u"-1"_s;
        group->Name = name;
        shown.Add(std::move(group));
    };
    show(u"0"_s, EscapeText(Caption(ft::PreviewUngrouped)));
    for (int i = 0; i < groups.Count(); ++i)
        show(groups.At(i)->GroupId, groups.At(i)->Name);
    if (const TGroupList *account = AccountGroups(GroupKindWww)) {
        for (const TUploadItem &item : items.Items) {
            const TGroup *known = account->FindById(item.GroupId.toInt());
            // An account group is listed once, checked through shown.FindById, and only when some
            // link goes into it.
            if (item.GroupId != u"0"_s && known && !shown.FindById(known->GroupId.toInt()))
                show(known->GroupId, EscapeText(known->Name));
        }
    }
    Tfrm_WWWPreview preview(this);
    preview.Fill(shown, items);
    preview.exec();
}

void Tfrm_Favorites::DeleteNodeAsked(TFavNode *node)
{
    // A null node or a No answer leaves the tree untouched.
    if (!node
        || !Ui().AskYesNo(
            QString::fromUtf16(ft::DeleteCaption), QString::fromUtf16(ft::DeleteQuestion)))
        return;
    TreeBookMarks->RemoveNode(*node);
}

void Tfrm_Favorites::FilesDropped(const QStringList &paths)
{
    // Import is off during a load, a count query or an upload, so drops are refused then.
    if (!btn_Import->isEnabled())
        return;
    // A null result means nothing was imported. Otherwise the new folder is shown with its
    // contents and expanded.
    if (TFavNode *folder = ImportDroppedFile(Top, paths, NodeCounter)) {
        TreeBookMarks->ShowAdded(*folder);
        TreeBookMarks->expandItem(TreeBookMarks->ItemOf(folder));
    }
}

} // namespace pintaro
