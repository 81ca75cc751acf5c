#pragma once

// The quick launch panel shown after sign-in: shortcuts to the user's pages,
// the favorites upload and download, and the settings. Each row runs the
// floating window's menu command and closes the panel (all but settings).

#include "session/SessionTexts.h"

#include <QtWidgets/QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace pintaro {

class Tfrm_Main;
class TPictureButton;

inline constexpr TBiText QuickLaunchTitle { u"快速启动通道", u"QuickLaunch" };

// One row: a hover strip with an icon and a caption.
class TQuickRow : public QWidget
{
public:
    TQuickRow(QWidget *parent, int icon, const QString &caption);
    QLabel *Caption;
    std::function<void()> OnClick;
    std::function<void()> OnHover;
    void ShowHover(bool hover);

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hover = false;
};

class Tfrm_QuickLaunch : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_QuickLaunch(Tfrm_Main &main);

    QLabel *lbl_Brand;
    QLabel *lbl_Title;
    TPictureButton *img_Close;
    TQuickRow *lbl_WWW;
    TQuickRow *lbl_Brief;
    TQuickRow *lbl_Note;
    TQuickRow *lbl_Pending;
    TQuickRow *lbl_Chat;
    TQuickRow *lbl_Upload;
    TQuickRow *lbl_Download;
    TQuickRow *lbl_Setup;
    QCheckBox *chk_OpenQuickLaunch;
    // True while every row shows its normal look.
    bool HoverCleared = true;

    QList<TQuickRow *> Rows() const;
    void ClearHover();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TQuickRow *AddRow(
        QVBoxLayout *layout, int icon, const TBiText &caption, QAction *command, bool closes);
    Tfrm_Main &m_main;
    bool m_dragging = false;
    QPoint m_dragStart;
};

} // namespace pintaro
