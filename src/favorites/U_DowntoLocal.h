#pragma once

// The download window: fetches the account's collected pages (mode 1) or
// navigation sites (mode 2) with their groups, shows them as a check tree
// and writes the chosen ones into the favorites folder, Firefox's bookmark
// file, a bookmark file of their own or a workbook.

#include "favorites/ExportFetch.h"
#include "favorites/FavTree.h"

#include <QtCore/QTimer>
#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace pintaro {

class TAppContext;
class TFavCheckTree;

class Tfrm_Export : public QDialog
{
    Q_OBJECT
public:
    enum Destination { DestFavorites = 0, DestFirefox = 1, DestHtmlFile = 2 };

    Tfrm_Export(TAppContext &context, int mode, QWidget *parent = nullptr);
    ~Tfrm_Export() override;

    TAppContext &Context;
    const int Mode;
    TExportFetch Fetch;
    TFavNode Top;
    int DotCount = 0;
    // Where the destinations are; empty: this desktop's (tests set them).
    QString FavoritesFolder;
    QString FirefoxProfile;
    // Where the bookmark file goes when Firefox cannot take the bookmarks
    // (default: the home folder).
    QString FallbackFolder;
    bool CheckFirefoxRunning = true;

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheet_Browser = nullptr, *TabSheet_Excel = nullptr;
    QLabel *lbl_SelectBrowser = nullptr, *Label_Process = nullptr, *lbl_Sel = nullptr;
    QComboBox *ComboBox_Browser = nullptr;
    QPushButton *btn_GetFar = nullptr;
    QCheckBox *chkBx_CheckAll = nullptr;
    QRadioButton *rdbtn_Desktop = nullptr, *rdBtn_Define = nullptr;
    QLineEdit *edt_ExcelDir = nullptr;
    QPushButton *btn_ExcelDir = nullptr, *btn_GetFarExcel = nullptr;
    QLabel *Label_ProcessExcel = nullptr, *lbl_SelExcel = nullptr;
    QCheckBox *chkBx_CheckAllExcel = nullptr;
    TFavCheckTree *CheckTree_Collect = nullptr;
    QWidget *Panel_Process = nullptr;
    QProgressBar *Gauge = nullptr;
    QPushButton *Btn_Down = nullptr;
    QTimer TimerGetCollect;

    void btn_GetFarClick();
    void Btn_DownClick();
    void btn_ExcelDirClick();
    void CheckAllClick(bool checked);
    // The browser page's destinations this computer has, the user's
    // choice kept; selecting one that is not listed changes nothing.
    void ListDestinations();
    void SelectDestination(Destination destination);
    Destination CurrentDestination() const;
    // The name of the ungrouped group in the window's language.
    QString UngroupedName() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildBrowserPage();
    void BuildSpreadsheetPage();
    void BuildProgressAndButton(QVBoxLayout *layout);
    void ConnectControls();
    void TimerGetCollectTimer();
    void ShowProgressLabels(const QString &text);
    void DefineToggled();
    bool AnyChosen() const;
    // Each writer returns the done notice naming what it wrote, or empty
    // after it has said why nothing was written.
    QString WriteBrowser();
    QString WriteFirefox();
    QString WriteSpreadsheet();
    QString FavoritesTarget() const;
    QString FirefoxTarget() const;
    QString WorkbookFile();
    std::function<void()> ProgressStep();

    int m_progressTotal = 0;
    int m_progressCount = 0;
};

} // namespace pintaro
