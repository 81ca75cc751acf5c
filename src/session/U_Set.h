#pragma once

// The settings dialog: what opens after sign-in, start with the desktop,
// the browser for web pages, the two global hotkeys, the transparency of
// the floating window and the collect dialog, and the page "Open My
// Pintaro" opens.

#include "platform/GlobalHotkeys.h"
#include "session/SessionTexts.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace pintaro {

class Tfrm_Main;

// A field that takes one key with Alt and/or Ctrl; a key without either or
// any Shift combination is refused and the field keeps its hotkey.
class THotkeyEdit : public QLineEdit
{
public:
    explicit THotkeyEdit(QWidget *parent);
    void SetHotkey(const THotkey &hotkey);
    THotkey Hotkey() const { return m_hotkey; }
    static QString HotkeyText(const THotkey &hotkey);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    THotkey m_hotkey;
};

inline constexpr TBiText SetTitle { u"设置", u"Setting" };

class Tfrm_Set : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Set(Tfrm_Main &main);

    QCheckBox *chk_WWW;
    QCheckBox *chk_Brief;
    QCheckBox *chk_AutoStart;
    QCheckBox *chk_OpenQuickLaunch;
    QLabel *Label_GenerallyBrowser;
    QLineEdit *edt_DefaultBrowser;
    QToolButton *BitBtn1;
    QLabel *lbl_CollectHk;
    THotkeyEdit *hk_Collect;
    QLabel *lbl_CaptureHk;
    THotkeyEdit *hk_Capture;
    QLabel *lbl_SearchHk;
    THotkeyEdit *hk_Search;
    QLabel *Label1;
    QSlider *tb_Alpha;
    QLabel *Label2;
    QComboBox *cmb_MyPintaro;
    QPushButton *Button1;
    QPushButton *Button2;
    QCheckBox *chk_SyncInternetTime;

    // Fills the controls from the settings and the running session.
    void FillControls();
    void BitBtn1Click();
    void tb_AlphaChange(int value);
    // Applies and stores the choices (before the dialog closes with OK).
    void Button1Click();

    // N_Set: the dialog, modal; the two "after sign-in" pages are written
    // back when it closes with OK.
    static void Open(Tfrm_Main &main);

private:
    Tfrm_Main &m_main;
};

} // namespace pintaro
