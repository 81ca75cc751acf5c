/*
 * Runs the download window. Get starts the fetch, and a 100 ms timer polls it, animating the
 * progress labels until the fetch fails or is done. When it is done, the fetched groups and items
 * are built into Top and shown in the one check tree both pages share, and the Get buttons give
 * way to Down. Down writes the chosen nodes through the writer of the open page: the browser page
 * by its selected destination, the spreadsheet page into a workbook. Each writer drives the gauge
 * through ProgressStep, and the window closes only after a writer returns a done notice.
 */
#include "favorites/U_DowntoLocal.h"

#include "favorites/ExportWriters.h"
#include "favorites/FavoritesTexts.h"
#include "favorites/U_FavCheckTree.h"
#include "favorites/Workbook.h"
#include "link/CommunicateThread.h"
#include "session/AppContext.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QScreen>
#include <QtGui/QShowEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ft = favtext;

namespace {

    constexpr int MaxDots = 4;

} // namespace

Tfrm_Export::Tfrm_Export(TAppContext &context, int mode, QWidget *parent)
    : QDialog(parent)
    , Context(context)
    , Mode(mode == 2 ? 2 : 1)
    , Fetch(context.Hub, mode, WindowLanguageType())
{
    setFont(WindowFont());
    setWindowTitle(Caption(Mode == 2 ? ft::ExportWwwCaption : ft::ExportBriefCaption));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint
        | Qt::MSWindowsFixedSizeDialogHint);
    resize(594, 470);

    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl);

    // The browser page.
    TabSheet_Browser = new QWidget;
    auto *browser = new QGridLayout(TabSheet_Browser);
    Label1 = new QLabel(Caption(ft::SelectBrowser), TabSheet_Browser);
    ComboBox_Browser = new QComboBox(TabSheet_Browser);
    // Filled here with this desktop's stores; showEvent lists them again, so folders set on the
    // members after construction take effect.
    ListDestinations();
    btn_GetFar = new QPushButton(Caption(ft::Get), TabSheet_Browser);
    Label_Process = new QLabel(Caption(ft::Collected), TabSheet_Browser);
    lbl_Sel = new QLabel(Caption(ft::SelectShort), TabSheet_Browser);
    chkBx_CheckAll = new QCheckBox(Caption(ft::CheckAll), TabSheet_Browser);
    browser->addWidget(Label1, 0, 0);
    browser->addWidget(ComboBox_Browser, 0, 1);
    browser->addWidget(btn_GetFar, 0, 2);
    browser->addWidget(Label_Process, 1, 0, 1, 3);
    browser->addWidget(lbl_Sel, 1, 0);
    browser->addWidget(chkBx_CheckAll, 1, 1);
    browser->setColumnStretch(1, 1);
    PageControl->addTab(TabSheet_Browser, Caption(ft::BrowserPage));

    // The spreadsheet page.
    TabSheet_Excel = new QWidget;
    auto *excel = new QGridLayout(TabSheet_Excel);
    rdbtn_Desktop = new QRadioButton(Caption(ft::Desktop), TabSheet_Excel);
    rdBtn_Define = new QRadioButton(Caption(ft::Custom), TabSheet_Excel);
    // Checked before DefineToggled is connected, so the custom path controls are disabled by hand
    // below to match.
    rdbtn_Desktop->setChecked(true);
    edt_ExcelDir = new QLineEdit(TabSheet_Excel);
    btn_ExcelDir = new QPushButton(u"..."_s, TabSheet_Excel);
    btn_ExcelDir->setFixedWidth(32);
    edt_ExcelDir->setEnabled(false);
    btn_ExcelDir->setEnabled(false);
    btn_GetFarExcel = new QPushButton(Caption(ft::Get), TabSheet_Excel);
    Label_ProcessExcel = new QLabel(Caption(ft::Collected), TabSheet_Excel);
    lbl_SelExcel = new QLabel(Caption(ft::SelectShort), TabSheet_Excel);
    chkBx_CheckAllExcel = new QCheckBox(Caption(ft::CheckAll), TabSheet_Excel);
    auto *path = new QHBoxLayout;
    path->addWidget(rdbtn_Desktop);
    path->addWidget(rdBtn_Define);
    path->addWidget(edt_ExcelDir, 1);
    path->addWidget(btn_ExcelDir);
    excel->addLayout(path, 0, 0, 1, 2);
    excel->addWidget(btn_GetFarExcel, 0, 2);
    excel->addWidget(Label_ProcessExcel, 1, 0, 1, 3);
    excel->addWidget(lbl_SelExcel, 1, 0);
    excel->addWidget(chkBx_CheckAllExcel, 1, 1);
    excel->setColumnStretch(1, 1);
    PageControl->addTab(TabSheet_Excel, Caption(ft::ExcelPage));
    PageControl->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    CheckTree_Collect = new TFavCheckTree(this);
    layout->addWidget(CheckTree_Collect, 1);

    Panel_Process = new QWidget(this);
    auto *progress = new QHBoxLayout(Panel_Process);
    progress->setContentsMargins(0, 0, 0, 0);
    Gauge = new QProgressBar(Panel_Process);
    Gauge->setRange(0, 100);
    QPalette navy = Gauge->palette();
    navy.setColor(QPalette::Highlight, QColor(0, 0, 128));
    Gauge->setPalette(navy);
    progress->addWidget(Gauge);
    layout->addWidget(Panel_Process);

    auto *bottom = new QHBoxLayout;
    Btn_Down = new QPushButton(Caption(ft::Down), this);
    bottom->addStretch(1);
    bottom->addWidget(Btn_Down);
    layout->addLayout(bottom);

    // The selection controls and the gauge stay hidden, and Down stays disabled, until a fetch has
    // built a tree.
    for (QWidget *hidden : std::initializer_list<QWidget *> {
             lbl_Sel, chkBx_CheckAll, lbl_SelExcel, chkBx_CheckAllExcel, Panel_Process })
        hidden->hide();
    Btn_Down->setEnabled(false);

    // Each tick either reports a failure, shows the finished tree or adds a dot to the progress
    // text.
    TimerGetCollect.setInterval(100);
    connect(&TimerGetCollect, &QTimer::timeout, this, &Tfrm_Export::TimerGetCollectTimer);
    connect(btn_GetFar, &QPushButton::clicked, this, &Tfrm_Export::btn_GetFarClick);
    // Both pages share one fetch and one tree, so both Get buttons and both check-all boxes go to
    // the same handlers.
    connect(btn_GetFarExcel, &QPushButton::clicked, this, &Tfrm_Export::btn_GetFarClick);
    connect(Btn_Down, &QPushButton::clicked, this, &Tfrm_Export::Btn_DownClick);
    connect(btn_ExcelDir, &QPushButton::clicked, this, &Tfrm_Export::btn_ExcelDirClick);
    connect(rdbtn_Desktop, &QRadioButton::toggled, this, &Tfrm_Export::DefineToggled);
    connect(chkBx_CheckAll, &QCheckBox::clicked, this, &Tfrm_Export::CheckAllClick);
    connect(chkBx_CheckAllExcel, &QCheckBox::clicked, this, &Tfrm_Export::CheckAllClick);
}

Tfrm_Export::~Tfrm_Export() = default;

QString Tfrm_Export::FavoritesTarget() const
{
    // An empty member means this desktop's default folder.
    return FavoritesFolder.isEmpty() ? DefaultFavoritesFolder() : FavoritesFolder;
}

QString Tfrm_Export::FirefoxTarget() const
{
    // Empty when neither the member nor this desktop gives a profile; the Firefox destination is
    // then not listed.
    return FirefoxProfile.isEmpty() ? FirefoxProfileFolder(QDir::homePath()) : FirefoxProfile;
}

void Tfrm_Export::ListDestinations()
{
    // Only stores this computer has. The favorites folder of this desktop
    // is one the program keeps itself: empty, nothing reads it, and an
    // "MS IE" entry would write where nobody looks.
    const int chosen
        = ComboBox_Browser->currentData().isValid() ? ComboBox_Browser->currentData().toInt() : -1;
    ComboBox_Browser->clear();
    // Listed when a folder was set on the member or when the default folder holds any entry.
    const bool favorites = !FavoritesFolder.isEmpty()
        || !QDir(DefaultFavoritesFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Indexed by Destination value; a bookmark file can always be written.
    const bool present[] = { favorites, !FirefoxTarget().isEmpty(), true };
    for (int destination = DestFavorites; destination <= DestHtmlFile; ++destination) {
        if (present[destination])
            ComboBox_Browser->addItem(Caption(ft::BrowserEntries[destination]), destination);
    }
    // After the refill the first listed entry is current; a former choice that is still listed is
    // selected again, while -1 or a vanished destination matches nothing and leaves the first.
    SelectDestination(Destination(chosen));
}

void Tfrm_Export::SelectDestination(Destination destination)
{
    const int index = ComboBox_Browser->findData(int(destination));
    if (index >= 0)
        ComboBox_Browser->setCurrentIndex(index);
}

Tfrm_Export::Destination Tfrm_Export::CurrentDestination() const
{
    return Destination(ComboBox_Browser->currentData().toInt());
}

void Tfrm_Export::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Listed again at each show, since stores can appear or go away between shows.
    ListDestinations();
    // Centers only on shows the program asked for, not on spontaneous ones from the window system.
    if (const QScreen *screen = this->screen(); screen && !event->spontaneous())
        move(screen->availableGeometry().center() - rect().center());
}

QString Tfrm_Export::UngroupedName() const
{
    return Caption(ft::Ungrouped);
}

void Tfrm_Export::DefineToggled()
{
    const bool custom = rdBtn_Define->isChecked();
    edt_ExcelDir->setEnabled(custom);
    btn_ExcelDir->setEnabled(custom);
}

void Tfrm_Export::btn_ExcelDirClick()
{
    // The dialog opens at the typed path, or else at the signed-in worker's default workbook file,
    // with an empty user name when no worker is set.
    const QString start = edt_ExcelDir->text().trimmed().isEmpty()
        ? DefaultWorkbookFile(Context.Worker ? Context.Worker->UserName : QString())
        : edt_ExcelDir->text().trimmed();
    const QString chosen
        = Ui().SaveFileName(Caption(ft::SaveWorkbook), start, u"Excel File (*.xlsx)"_s);
    // A cancelled dialog leaves the path as it was; a chosen name without ".xlsx" gets it
    // appended, so "list" becomes "list.xlsx".
    if (!chosen.isEmpty())
        edt_ExcelDir->setText(
            chosen.endsWith(u".xlsx"_s, Qt::CaseInsensitive) ? chosen : chosen + u".xlsx"_s);
}

void Tfrm_Export::btn_GetFarClick()
{
    // Stopped before the fetch starts again, so repeated clicks leave only one running timer.
    TimerGetCollect.stop();
    DotCount = 0;
    Panel_Process->hide();
    Gauge->setValue(0);
    Fetch.Start();
    TimerGetCollect.start();
}

void Tfrm_Export::ShowProgressLabels(const QString &text)
{
    for (QLabel *label : { Label_Process, Label_ProcessExcel }) {
        label->setText(text);
        label->show();
    }
}

void Tfrm_Export::TimerGetCollectTimer()
{
    // A failure is checked before Done, so it wins; the Get buttons are enabled for another try.
    if (!Fetch.FetchOk) {
        TimerGetCollect.stop();
        ShowProgressLabels(Caption(ft::FetchFailed));
        btn_GetFar->setEnabled(true);
        btn_GetFarExcel->setEnabled(true);
        Btn_Down->setEnabled(false);
        return;
    }
    if (Fetch.Done()) {
        TimerGetCollect.stop();
        CheckTree_Collect->clear();
        // Top is rebuilt from the fetched groups and items, with the ungrouped group named in the
        // window's language, and the tree then shows it.
        BuildExportTree(Top, Fetch.Groups, Fetch.Items, UngroupedName());
        CheckTree_Collect->ShowTree(Top);
        for (QWidget *shown : std::initializer_list<QWidget *> {
                 lbl_Sel, chkBx_CheckAll, lbl_SelExcel, chkBx_CheckAllExcel })
            shown->show();
        Label_Process->hide();
        Label_ProcessExcel->hide();
        // setChecked does not emit clicked, so this only ticks the boxes; the node states come
        // from the built tree.
        chkBx_CheckAll->setChecked(true);
        chkBx_CheckAllExcel->setChecked(true);
        // Get stays disabled once a tree is shown, so Top is not rebuilt under the user's choices.
        btn_GetFar->setEnabled(false);
        btn_GetFarExcel->setEnabled(false);
        Btn_Down->setEnabled(true);
        return;
    }
    // The label cycles over five ticks: one, two, three and four dots, then at four the next tick
    // shows the text without dots.
    if (DotCount >= MaxDots) {
        DotCount = 0;
        ShowProgressLabels(Caption(ft::Fetching));
        return;
    }
    ++DotCount;
    ShowProgressLabels(Caption(ft::Fetching) + QString(DotCount, u'.'));
}

void Tfrm_Export::CheckAllClick(bool checked)
{
    // Both boxes mirror each other because they sit on different pages over the same tree.
    chkBx_CheckAll->setChecked(checked);
    chkBx_CheckAllExcel->setChecked(checked);
    CheckTree_Collect->SetAllChecked(checked);
}

bool Tfrm_Export::AnyChosen() const
{
    bool chosen = false;
    // True when any node below Top is chosen; once true, the || keeps it true.
    ForEachBelow(Top, [&chosen](const TFavNode &node) { chosen = chosen || node.Chosen(); });
    return chosen;
}

std::function<void()> Tfrm_Export::ProgressStep()
{
    // At least 1, so an empty tree never divides by zero; the counters restart, so each write
    // starts the gauge at 0.
    m_progressTotal = std::max(1, Top.CountBelow());
    m_progressCount = 0;
    Gauge->setValue(0);
    return [this] {
        ++m_progressCount;
        // With 250 nodes below Top, five steps give 5 * 100 / 250 = 2 percent; steps past the
        // total stay at 100.
        const int percent = std::min(100, m_progressCount * 100 / m_progressTotal);
        // The gauge is set only when the whole percent changes.
        if (percent != Gauge->value())
            Gauge->setValue(percent);
    };
}

QString Tfrm_Export::WriteFirefox()
{
    const QString profile = FirefoxTarget();
    // Without a profile nothing is written, and the notice says why.
    if (profile.isEmpty()) {
        Ui().ShowNotice(Caption(ft::NoFirefoxProfile));
        return {};
    }
    Panel_Process->show();
    // One time serves the written database's notice and the fallback file's name.
    const QDateTime now = QDateTime::currentDateTime();
    const TFirefoxExport outcome = WriteFirefoxPlaces(
        Top, profile, UngroupedName(), now, CheckFirefoxRunning, ProgressStep());
    const QString places = QDir::toNativeSeparators(profile + u"/places.sqlite"_s);
    if (outcome == TFirefoxExport::Written)
        return Caption(ft::DownloadComplete)
            + Caption(ft::FirefoxFolderWritten).arg(now.toString(u"yyyy-MM-dd HH:mm:ss"_s), places);
    if (outcome == TFirefoxExport::Failed) {
        Ui().ShowNotice(Caption(ft::WriteFailed) + places);
        return {};
    }
    // Firefox holds its database, or has none yet: a bookmark file it can
    // import, and the way to import it.
    const QString folder = FallbackFolder.isEmpty() ? QDir::homePath() : FallbackFolder;
    const QString file
        = folder + u"/pintaro-bookmarks-"_s + now.toString(u"yyyyMMdd-HHmmss"_s) + u".html"_s;
    if (!WriteHtmlBookmarkFile(Top, file, UngroupedName())) {
        Ui().ShowNotice(Caption(ft::WriteFailed) + QDir::toNativeSeparators(file));
        return {};
    }
    // Firefox running gets the busy notice and any other outcome gets the new-file notice; both
    // name the file to import.
    return Caption(outcome == TFirefoxExport::FirefoxRunning ? ft::FirefoxBusyFileWritten
                                                             : ft::FirefoxNewFileWritten)
        .arg(QDir::toNativeSeparators(file));
}

QString Tfrm_Export::WriteBrowser()
{
    switch (CurrentDestination()) {
    case DestFirefox:
        return WriteFirefox();
    case DestHtmlFile: {
        const QString file = Ui().SaveFileName(Caption(ft::SaveBookmarkFile),
            QDir::homePath() + u"/bookmarks.html"_s, u"HTML (*.html *.htm)"_s);
        // A cancelled save dialog returns empty without a notice, so the window stays open.
        if (file.isEmpty())
            return {};
        Panel_Process->show();
        if (!WriteHtmlBookmarkFile(Top, file, UngroupedName(), ProgressStep())) {
            Ui().ShowNotice(Caption(ft::WriteFailed) + QDir::toNativeSeparators(file));
            return {};
        }
        return Caption(ft::DownloadComplete) + QDir::toNativeSeparators(file);
    }
    default: {
        const QString folder = FavoritesTarget();
        // mkpath also succeeds when the folder already exists; an empty target or a folder that
        // cannot be made stops here.
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            Ui().ShowNotice(Caption(ft::WriteFailed) + QDir::toNativeSeparators(folder));
            return {};
        }
        Panel_Process->show();
        QStringList notWritten;
        WriteFavoritesFolder(Top, folder, UngroupedName(), ProgressStep(), &notWritten);
        // With eight not written, the notice gives the count 8, the first five names joined by "、"
        // and a trailing "…", and the window stays open.
        if (!notWritten.isEmpty()) {
            // Name the first few; the count says how many in all.
            Ui().ShowNotice(Caption(ft::ShortcutsNotWritten).arg(notWritten.size())
                + QStringList(notWritten.mid(0, 5)).join(u"、"_s)
                + (notWritten.size() > 5 ? u"…"_s : QString()));
            return {};
        }
        return Caption(ft::DownloadComplete) + QDir::toNativeSeparators(folder);
    }
    }
}

QString Tfrm_Export::WorkbookFile()
{
    if (rdbtn_Desktop->isChecked())
        return DefaultWorkbookFile(Context.Worker ? Context.Worker->UserName : QString());
    // A custom path left empty opens the save dialog; cancelling it leaves the path empty, and the
    // caller then writes nothing.
    if (edt_ExcelDir->text().trimmed().isEmpty())
        btn_ExcelDirClick();
    return edt_ExcelDir->text().trimmed();
}

QString Tfrm_Export::WriteSpreadsheet()
{
    const QString file = WorkbookFile();
    if (file.isEmpty())
        return {};
    // Creates the folder the workbook goes in, for a custom path that does not exist yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    Panel_Process->show();
    QString error;
    if (!WriteWorkbook(Top, file, Mode, &error, ProgressStep())) {
        // The writer's error text, when it gives one, follows the path in parentheses.
        Ui().ShowNotice(Caption(ft::WriteFailed) + QDir::toNativeSeparators(file)
            + (error.isEmpty() ? QString() : u" ("_s + error + u')'));
        return {};
    }
    return Caption(ft::DownloadComplete) + QDir::toNativeSeparators(file);
}

void Tfrm_Export::Btn_DownClick()
{
    // Nothing is written unless at least one node is chosen.
    if (!AnyChosen()) {
        Ui().ShowNotice(Caption(ft::NoBrowserChosen));
        return;
    }
    // The open page picks the writer: the spreadsheet page writes a workbook, the browser page its
    // selected destination.
    const QString done
        = PageControl->currentWidget() == TabSheet_Excel ? WriteSpreadsheet() : WriteBrowser();
    Panel_Process->hide();
    // Empty means the writer already gave its notice or the user cancelled; the window stays open
    // for another try.
    if (done.isEmpty())
        return;
    Ui().ShowNotice(done);
    close();
}

} // namespace pintaro
