#pragma once

// The upload window: the favorites of every local browser as one check
// tree, which the user ticks, rearranges (dragging nodes onto folders,
// deleting them, dropping bookmark files from the file manager) and uploads
// into his account as collected pages or navigation sites, folders as
// groups.

#include "favorites/Bookmarks.h"
#include "favorites/FavTree.h"
#include "favorites/NavigationCount.h"
#include "favorites/UploadSequence.h"

#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>
#include <optional>

class QCheckBox;
class QThread;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace pintaro {

class TAppContext;
class TFavCheckTree;

class Tfrm_Favorites : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Favorites(TAppContext &context, QWidget *parent = nullptr);
    ~Tfrm_Favorites() override;

    TAppContext &Context;
    // Finds and reads the stores; tests point it at their own folders
    // before the window is shown.
    TBookmarks Reader;
    // The hidden staging tree the reader fills, and the upload tree shown.
    TFavNode Staging;
    TFavNode Top;
    QStringList UrlTexts;
    int NodeCounter = 0;
    TUploadSequence Upload;
    TNavigationCountQuery NavigationCount;

    QLabel *lbl_LoadState = nullptr, *lbl_Att = nullptr, *lbl_Sel = nullptr,
           *lbl_Progress = nullptr;
    QRadioButton *rbtn_Brief = nullptr, *rbtn_WWW = nullptr;
    QCheckBox *CheckBox_Pub = nullptr, *chk_SelAll = nullptr;
    QProgressBar *Gauge = nullptr;
    TFavCheckTree *TreeBookMarks = nullptr;
    QPushButton *btn_Import = nullptr, *btn_Preview = nullptr;
    QTimer TimerShow, TimerGet;
    // Runs while the upload waits for replies; restarts with each one.
    QTimer TimerStall;

    // Starts reading the stores into the tree off the window's thread
    // (once, shortly after showing); Loaded() once the tree shows them.
    void LoadFavorites();
    bool Loaded() const { return m_loaded; }

    // The user's actions, also for tests.
    void chk_SelAllClick();
    void btn_ImportClick();
    void btn_PreviewClick();
    // Asks, and deletes node with everything below it on Yes.
    void DeleteNodeAsked(TFavNode *node);
    // Imports the first bookmark file of paths (or file URLs) as a new
    // top-level folder; refused while an upload runs.
    void FilesDropped(const QStringList &paths);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    void ConnectControls();
    void FollowUpload();
    void TimerShowTimer();
    void TimerGetTimer();
    void FavoritesRead();
    void RadioClicked();
    bool UploadToBrief() const;
    QString PrivateFlag() const;
    TGroupList *AccountGroups(int kind) const;
    void Build(int kind);
    void NavigationCountArrived(std::optional<int> count);
    void StartUpload();
    void UploadFinished();
    void UploadStalled();

    QString m_animation;
    bool m_loaded = false;
    QThread *m_loader = nullptr;
};

} // namespace pintaro
