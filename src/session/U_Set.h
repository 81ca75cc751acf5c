#pragma once

// The settings dialog: what opens after sign-in, start with the desktop,
// the browser for web pages, the two global hotkeys, the transparency of
// the floating window and the collect dialog, and the page "Open My
// Pintaro" opens.

#include "platform/GlobalHotkeys.h"
#include "session/SessionTexts.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace pintaro {

class Tfrm_Main;

// A field that takes one key with Alt and/or Ctrl; a key without either or
// any Shift combination is refused, the field keeps its hotkey and
// OnRefused says why.
class THotkeyEdit : public QLineEdit
{
public:
    explicit THotkeyEdit(QWidget *parent);
    void SetHotkey(const THotkey &hotkey);
    THotkey Hotkey() const { return m_hotkey; }
    static QString HotkeyText(const THotkey &hotkey);
    // The reason a pressed key was refused, in both languages.
    std::function<void(const TBiText &reason)> OnRefused;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    THotkey m_hotkey;
};

// A hotkey as the settings keep it ("Alt+F2"), and back; a text that
// names no acceptable hotkey gives fallback.
QString StoredHotkeyText(const THotkey &hotkey);
THotkey StoredHotkey(const QString &text, const THotkey &fallback);

inline constexpr TBiText SetTitle { u"设置", u"Setting" };
inline constexpr TBiText AccessibilityBusCaption {
    u"通过辅助功能总线查找浏览器网页（影响桌面上所有程序）",
    u"Find the browser's page through the accessibility bus (affects every program)"
};
inline constexpr TBiText AccessibilityBusHint {
    u"Wayland 桌面上只有这样才能找到浏览器最前面的网页。打开后桌面上的每个程序都会公布自己的窗口，"
    u"会稍慢一些；浏览器要重新启动后才生效。若 Chromium 找不到网址，请加 "
    u"--force-renderer-accessibility 启动它。",
    u"On a Wayland desktop this is the only way to the browser's page in front. When it is on, "
    u"every program of the desktop publishes its windows and runs a little slower; browsers "
    u"started before take no notice until restarted. A Chromium whose addresses are not found "
    u"needs --force-renderer-accessibility."
};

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
    QToolButton *btn_ChooseBrowser;
    QLabel *lbl_CollectHk;
    THotkeyEdit *hk_Collect;
    QLabel *lbl_CaptureHk;
    THotkeyEdit *hk_Capture;
    QLabel *lbl_CollectHkState; // held or taken, beside the fields
    QLabel *lbl_CaptureHkState;
    QLabel *lbl_SearchHk;
    THotkeyEdit *hk_Search;
    QLabel *lbl_Alpha;
    QSlider *tb_Alpha;
    QLabel *lbl_MyPintaro;
    QComboBox *cmb_MyPintaro;
    QPushButton *btn_Ok;
    QPushButton *btn_Cancel;
    QCheckBox *chk_SyncInternetTime;
    // Why the last key pressed in a hotkey field was refused.
    QLabel *lbl_HotkeyHint;
    // System / 中文 / English; the item's data is the stored choice.
    QLabel *lbl_Language;
    QComboBox *cmb_Language;
    QCheckBox *chk_AccessibilityBus; // the page in front through the desktop's accessibility bus

    // Fills the controls from the settings and the running session.
    void FillControls();
    void btn_ChooseBrowserClick();
    void tb_AlphaChange(int value);
    // Applies and stores the choices (before the dialog closes with OK).
    void btn_OkClick();

    // N_Set: the dialog, modal; the two "after sign-in" pages are written
    // back when it closes with OK.
    static void Open(Tfrm_Main &main);

private:
    QString Text(const TBiText &pair) const;
    void BuildStartChoices(QVBoxLayout *page);
    void BuildBrowserRow(QVBoxLayout *page);
    void BuildHotkeyFields();
    void BuildChoiceFields();
    void BuildFieldGrid(QVBoxLayout *page);
    void BuildButtons(QVBoxLayout *page);
    void ShowHotkeyState(QLabel *label, int id);

    Tfrm_Main &m_main;
};

} // namespace pintaro
