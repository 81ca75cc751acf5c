/*
 * Runs the settings dialog and converts hotkeys between key presses, shown text and stored text.
 * THotkeyEdit captures one key combination, refuses what AcceptableHotkey rejects and reports why
 * through OnRefused. Tfrm_Set builds its controls, fills them through FillControls from the
 * settings and the main window, and applies the alpha slider live. On OK it applies every choice
 * to the main window, writes it to the settings and warns once if any write failed. Open shows the
 * dialog modally and handles the two auto-open boxes itself after acceptance.
 */
#include "session/U_Set.h"

#include "foundation/Settings.h"
#include "platform/AccessibilityPages.h"
#include "platform/Autostart.h"
#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/U_Main.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

namespace {

    constexpr TBiText SettingsNotSavedText {
        u"设置没有保存（磁盘已满或不能写入），下次启动时不会生效。",
        u"The settings were not saved (disk full or not writable); the next start will not know "
        u"them."
    };
    constexpr TBiText WwwCaption { u"登录后自动打开我的导航", u"Auto open Navigation when log-in" };
    constexpr TBiText BriefCaption { u"登录后自动打开我的收藏", u"Auto Open BookMark when log-in" };
    constexpr TBiText AutoStartCaption { u"开机后自动运行Pintaro书签",
        u"Auto run Pintaro bookmark" };
    constexpr TBiText QuickLaunchCaption { u"登录后自动打开快速通道",
        u"Open the quick launch panel after signing in" };
    constexpr TBiText BrowserCaption { u"常用浏览器", u"Preferred browser" };
    constexpr TBiText CollectHkCaption { u"收藏快捷键", u"Collect" };
    constexpr TBiText CaptureHkCaption { u"截图快捷键", u"Capture" };
    constexpr TBiText SearchHkCaption { u"查找快捷键", u"Find" };
    constexpr TBiText AlphaCaption { u"透明度", u"Alpha" };
    constexpr TBiText MyPintaroCaption { u"打开我的Pintaro默认为", u"Default My Pintaro" };
    constexpr TBiText OkCaption { u"确定", u"OK" };
    constexpr TBiText CancelCaption { u"取消", u"Cancel" };
    constexpr TBiText SyncTimeCaption { u"登录后自动和服务器同步时间",
        u"Auto Sync Time From Server" };
    constexpr TBiText ExecutableFilter { u"可执行文件 (*)", u"Execute File (*)" };
    constexpr TBiText PintaroPages[] = { { u"收藏", u"BookMark" }, { u"导航", u"Navigation" },
        { u"便签", u"Note" }, { u"提醒", u"Remind" }, { u"聊天", u"Chat" } };
    constexpr TBiText LanguageCaption { u"语言", u"Language" };
    constexpr TBiText SystemLanguage { u"跟随系统", u"System" };
    constexpr TBiText ShiftRefused { u"不能使用Shift组合键，请按Alt或Ctrl加一个键。",
        u"Shift combinations cannot be used: press Alt or Ctrl with one key." };
    constexpr TBiText ModifierMissing { u"请按Alt或Ctrl加一个键。",
        u"Press Alt or Ctrl together with one key." };
    // Starting value of the slider; it is set before the slider is connected, so it does not reach
    // the main window's alpha.
    constexpr int kInitialAlpha = 235;

    // Packs the key and the modifier flags into one int for QKeySequence, so Key_F with Ctrl gives
    // Ctrl+F; Shift is never added, since a THotkey holds no Shift.
    QKeySequence HotkeySequence(const THotkey &hotkey)
    {
        int combined = hotkey.Key;
        if (hotkey.Alt)
            combined |= Qt::AltModifier;
        if (hotkey.Ctrl)
            combined |= Qt::ControlModifier;
        return QKeySequence(combined);
    }

    // Keys that only start a combination; pressing one alone brings no refusal message while the
    // user is still building the combination.
    bool IsModifierKey(int key)
    {
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
            || key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L
            || key == Qt::Key_Super_R || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
    }

} // namespace

// ---------------------------------------------------------------------------
// THotkeyEdit

THotkeyEdit::THotkeyEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true); // the text shows the hotkey; typing chooses one
    setContextMenuPolicy(Qt::NoContextMenu);
}

QString THotkeyEdit::HotkeyText(const THotkey &hotkey)
{
    // Native text is for display in the field; the stored form below uses portable text, so it
    // reads back the same on any platform and locale.
    return hotkey.IsEmpty() ? QString() : HotkeySequence(hotkey).toString(QKeySequence::NativeText);
}

QString StoredHotkeyText(const THotkey &hotkey)
{
    return hotkey.IsEmpty() ? QString()
                            : HotkeySequence(hotkey).toString(QKeySequence::PortableText);
}

THotkey StoredHotkey(const QString &text, const THotkey &fallback)
{
    // An empty text, or one with several chords such as "Ctrl+A, Ctrl+B", gives a count other than
    // 1 and falls back.
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.count() != 1)
        return fallback;
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const THotkey hotkey { int(combination.key()), bool(modifiers & Qt::AltModifier),
        bool(modifiers & Qt::ControlModifier) };
    // Shift is passed on separately because THotkey cannot hold it, so a stored Shift combination
    // is judged with its Shift by AcceptableHotkey rather than loaded without it.
    return AcceptableHotkey(hotkey.Key, hotkey.Alt, hotkey.Ctrl, modifiers & Qt::ShiftModifier)
        ? hotkey
        : fallback;
}

void THotkeyEdit::SetHotkey(const THotkey &hotkey)
{
    // The value lives in m_hotkey; the text only shows it.
    m_hotkey = hotkey;
    setText(HotkeyText(hotkey));
}

void THotkeyEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool alt = modifiers & Qt::AltModifier, ctrl = modifiers & Qt::ControlModifier,
               shift = modifiers & Qt::ShiftModifier;
    // Tab and Backtab go to the base handler, so focus still moves and neither can be chosen as a
    // hotkey.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(event); // moving on stays possible
        return;
    }
    // An accepted combination replaces the old hotkey; a refused one leaves the old hotkey as it
    // was.
    if (AcceptableHotkey(event->key(), alt, ctrl, shift))
        SetHotkey({ event->key(), alt, ctrl });
    else if (!IsModifierKey(event->key()) && OnRefused)
        OnRefused(shift ? ShiftRefused : ModifierMissing);
    // Accepting every key stops it from reaching the dialog, so Return or Escape is chosen or
    // refused as a hotkey instead of pressing OK or closing the dialog.
    event->accept();
}

// ---------------------------------------------------------------------------
// Tfrm_Set

Tfrm_Set::Tfrm_Set(Tfrm_Main &main)
    : QDialog(nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::WindowStaysOnTopHint)
    , m_main(main)
{
    setObjectName(QStringLiteral("frm_Set"));
    auto text = [&main](const TBiText &pair) { return main.Context.Text(pair); };
    setWindowTitle(text(SetTitle));
    auto named = [](QWidget *widget, const char *name) {
        widget->setObjectName(QLatin1StringView(name));
        return widget;
    };

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(16, 14, 16, 12);
    page->setSpacing(8);
    chk_WWW = new QCheckBox(text(WwwCaption), this);
    chk_Brief = new QCheckBox(text(BriefCaption), this);
    chk_AutoStart = new QCheckBox(text(AutoStartCaption), this);
    chk_OpenQuickLaunch = new QCheckBox(text(QuickLaunchCaption), this);
    named(chk_WWW, "chk_WWW");
    named(chk_Brief, "chk_Brief");
    named(chk_AutoStart, "chk_AutoStart");
    named(chk_OpenQuickLaunch, "chk_OpenQuickLaunch");
    for (QCheckBox *box : { chk_WWW, chk_Brief, chk_AutoStart, chk_OpenQuickLaunch })
        page->addWidget(box);

    Label_GenerallyBrowser = new QLabel(text(BrowserCaption), this);
    page->addWidget(Label_GenerallyBrowser);
    auto *browserRow = new QHBoxLayout;
    edt_DefaultBrowser = new QLineEdit(this);
    named(edt_DefaultBrowser, "edt_DefaultBrowser");
    BitBtn1 = new QToolButton(this);
    named(BitBtn1, "BitBtn1");
    BitBtn1->setText(QStringLiteral("…"));
    browserRow->addWidget(edt_DefaultBrowser, 1);
    browserRow->addWidget(BitBtn1);
    page->addLayout(browserRow);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    lbl_CollectHk = new QLabel(text(CollectHkCaption), this);
    hk_Collect = new THotkeyEdit(this);
    named(hk_Collect, "hk_Collect");
    lbl_CaptureHk = new QLabel(text(CaptureHkCaption), this);
    hk_Capture = new THotkeyEdit(this);
    named(hk_Capture, "hk_Capture");
    lbl_SearchHk = new QLabel(text(SearchHkCaption), this);
    hk_Search = new THotkeyEdit(this);
    named(hk_Search, "hk_Search");
    Label1 = new QLabel(text(AlphaCaption), this);
    tb_Alpha = new QSlider(Qt::Horizontal, this);
    named(tb_Alpha, "tb_Alpha");
    tb_Alpha->setRange(1, 255);
    tb_Alpha->setPageStep(20);
    tb_Alpha->setTickInterval(10);
    tb_Alpha->setTickPosition(QSlider::TicksBelow);
    tb_Alpha->setValue(kInitialAlpha);
    Label2 = new QLabel(text(MyPintaroCaption), this);
    cmb_MyPintaro = new QComboBox(this);
    named(cmb_MyPintaro, "cmb_MyPintaro");
    for (const TBiText &entry : PintaroPages)
        cmb_MyPintaro->addItem(text(entry));
    lbl_Language = new QLabel(text(LanguageCaption), this);
    cmb_Language = new QComboBox(this);
    named(cmb_Language, "cmb_Language");
    // Each language is named in itself, so it can be found whatever shows.
    cmb_Language->addItem(text(SystemLanguage), QString());
    cmb_Language->addItem(QStringLiteral("中文"), QStringLiteral("zh"));
    cmb_Language->addItem(QStringLiteral("English"), QStringLiteral("en"));
    lbl_HotkeyHint = new QLabel(this);
    named(lbl_HotkeyHint, "lbl_HotkeyHint");
    lbl_HotkeyHint->setWordWrap(true);
    lbl_HotkeyHint->setStyleSheet(QStringLiteral("color: #a00000;"));
    lbl_HotkeyHint->hide();
    for (THotkeyEdit *field : { hk_Collect, hk_Capture })
        field->OnRefused = [this, text](const TBiText &reason) {
            lbl_HotkeyHint->setText(text(reason));
            lbl_HotkeyHint->show();
        };
    // The row order fixes the grid rows: collect 0, capture 1, search 2, hint 3, alpha 4, My
    // Pintaro 5, language 6; the state labels below go on rows 0 and 1 to sit beside the first
    // two.
    const std::pair<QLabel *, QWidget *> rows[] = { { lbl_CollectHk, hk_Collect },
        { lbl_CaptureHk, hk_Capture }, { lbl_SearchHk, hk_Search }, { nullptr, lbl_HotkeyHint },
        { Label1, tb_Alpha }, { Label2, cmb_MyPintaro }, { lbl_Language, cmb_Language } };
    int row = 0;
    for (const auto &[label, field] : rows) {
        // The hint row has no label, which leaves column 0 empty.
        if (label)
            grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
    }
    lbl_CollectHkState = new QLabel(this);
    lbl_CaptureHkState = new QLabel(this);
    named(lbl_CollectHkState, "lbl_CollectHkState");
    named(lbl_CaptureHkState, "lbl_CaptureHkState");
    grid->addWidget(lbl_CollectHkState, 0, 2);
    grid->addWidget(lbl_CaptureHkState, 1, 2);
    grid->setColumnStretch(1, 1);
    page->addLayout(grid);

    // Off by default: the switch is the whole desktop's, not this program's.
    chk_AccessibilityBus = new QCheckBox(text(AccessibilityBusCaption), this);
    named(chk_AccessibilityBus, "chk_AccessibilityBus");
    chk_AccessibilityBus->setToolTip(text(AccessibilityBusHint));
    page->addWidget(chk_AccessibilityBus);

    chk_SyncInternetTime = new QCheckBox(text(SyncTimeCaption), this);
    named(chk_SyncInternetTime, "chk_SyncInternetTime");
    // Hidden and kept out of every layout, yet FillControls and Button1Click still read and write
    // its setting.
    chk_SyncInternetTime->hide();

    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(text(OkCaption), this);
    Button2 = new QPushButton(text(CancelCaption), this);
    named(Button1, "Button1");
    named(Button2, "Button2");
    Button1->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    page->addSpacing(4);
    page->addLayout(buttons);
    // Fixed to its natural size, and at least 227 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(227, 0)));

    connect(BitBtn1, &QToolButton::clicked, this, &Tfrm_Set::BitBtn1Click);
    connect(tb_Alpha, &QSlider::valueChanged, this, &Tfrm_Set::tb_AlphaChange);
    // Button1Click runs before accept, so every setting is applied by the time exec returns in
    // Open.
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Filled last, once every control it sets exists.
    FillControls();
}

// Beside each hotkey: whether the program has it now. A key the desktop
// took stands out, so the user sees which field to change.
void Tfrm_Set::ShowHotkeyState(QLabel *label, int id)
{
    static constexpr TBiText held { u"已生效", u"active" };
    static constexpr TBiText taken { u"被占用", u"taken" };
    static constexpr TBiText takenHint { u"桌面或其他程序占用了这个快捷键，请另选一个。",
        u"The desktop or another program holds this key: choose another one." };
    // The state is read from the main window when the dialog is built and is not refreshed
    // afterwards.
    const Tfrm_Main::THotkeyState state = m_main.HotkeyState(id);
    const bool isTaken = state == Tfrm_Main::THotkeyState::Taken;
    // None shows an empty label, Taken shows in bold red with a tooltip, and any other state shows
    // the active text.
    label->setText(state == Tfrm_Main::THotkeyState::None
            ? QString()
            : m_main.Context.Text(isTaken ? taken : held));
    label->setToolTip(isTaken ? m_main.Context.Text(takenHint) : QString());
    label->setStyleSheet(
        isTaken ? QStringLiteral("color: #C0392B; font-weight: bold;") : QString());
}

void Tfrm_Set::FillControls()
{
    const TRegEdit &settings = m_main.Context.Settings;
    // Until the user has chosen hotkeys, the fields show the defaults rather than the main
    // window's current keys.
    const bool chosen = m_main.HotkeysChosen();
    hk_Collect->SetHotkey(chosen ? m_main.CollectHotkey() : DefaultCollectHotkey);
    hk_Capture->SetHotkey(chosen ? m_main.CaptureHotkey() : DefaultCaptureHotkey);
    ShowHotkeyState(lbl_CollectHkState, CollectHotkeyId);
    ShowHotkeyState(lbl_CaptureHkState, CaptureHotkeyId);
    hk_Search->SetHotkey(m_main.SearchHotkey());
    chk_AutoStart->setChecked(settings.ReadBool(settings::AutoRun));
    // Stored inverted: the key holds "do not open", the box means "open".
    chk_OpenQuickLaunch->setChecked(!settings.ReadBool(settings::NotOpenQuickLaunch));
    // Also stored inverted, and Button1Click writes it back inverted, so reading it and writing it
    // unchanged keeps the value.
    chk_SyncInternetTime->setChecked(!settings.ReadBool(settings::SyncInternetTime));
    chk_AccessibilityBus->setChecked(settings.ReadBool(settings::UseAccessibilityBus));
    edt_DefaultBrowser->setText(settings.ReadText(settings::GenerallyBrowser));
    const int language = cmb_Language->findData(settings.ReadText(settings::LanguageChoice));
    // A stored choice that matches no item's data selects the first item.
    cmb_Language->setCurrentIndex(language >= 0 ? language : 0);
    const QString page = settings.ReadText(settings::MyPintaro);
    // The page is stored as its index: "3" picks the fourth entry, while "7", a negative number,
    // or text that toInt reads as 0 all give the first.
    const int index = page.isEmpty() ? 0 : page.toInt();
    cmb_MyPintaro->setCurrentIndex(index >= 0 && index < cmb_MyPintaro->count() ? index : 0);
}

void Tfrm_Set::BitBtn1Click()
{
    const QString chosen = Ui().OpenFileName(Label_GenerallyBrowser->text(),
        QStringLiteral("/usr/bin"), m_main.Context.Text(ExecutableFilter));
    // Only a program the desktop can start is a browser.
    if (!chosen.isEmpty() && QFileInfo(chosen).isExecutable() && QFileInfo(chosen).isFile())
        edt_DefaultBrowser->setText(chosen);
}

void Tfrm_Set::tb_AlphaChange(int value)
{
    // Runs on every slider move, so the main window's alpha follows the slider live.
    m_main.SetAlpha(value);
    // The same value goes to the collect dialog as its opacity if the hub returns a widget for it:
    // 235 becomes 235 / 255, about 0.92.
    if (QObject *dialog = m_main.Context.Hub.CreateWindow(windows::CollectDialog))
        if (auto *window = qobject_cast<QWidget *>(dialog))
            window->setWindowOpacity(value / 255.0);
}

void Tfrm_Set::Button1Click()
{
    TRegEdit &settings = m_main.Context.Settings;
    m_main.SetHotkeys(hk_Collect->Hotkey(), hk_Capture->Hotkey());
    // Each write folds into saved with &=, so one failure makes it false while every later write
    // is still tried.
    bool saved = true;
    // Kept for the next start too.
    saved &= settings.WriteText(settings::CollectHotkey, StoredHotkeyText(hk_Collect->Hotkey()));
    saved &= settings.WriteText(settings::CaptureHotkey, StoredHotkeyText(hk_Capture->Hotkey()));
    const bool useBus = chk_AccessibilityBus->isChecked();
    // The accessibility setting is written and applied only when it differs from the stored value.
    if (useBus != settings.ReadBool(settings::UseAccessibilityBus)) {
        saved &= settings.WriteBool(settings::UseAccessibilityBus, useBus);
        // Turned off only when this program turned it on: a screen reader
        // may need it.
        SetAccessibilityBusEnabled(useBus);
    }
    m_main.SetSearchHotkey(hk_Search->Hotkey());
    saved &= settings.WriteText(settings::SearchHotkey, StoredHotkeyText(hk_Search->Hotkey()));
    const bool autoRun = chk_AutoStart->isChecked();
    saved &= settings.WriteBool(settings::AutoRun, autoRun);
    // Creating or removing the autostart entry does not count toward saved.
    if (autoRun)
        CreateAutostartEntry(QCoreApplication::applicationFilePath());
    else if (AutostartEntryExists())
        RemoveAutostartEntry();
    // Inverted as in FillControls: a checked box writes false under NotOpenQuickLaunch.
    saved &= settings.WriteBool(settings::NotOpenQuickLaunch, !chk_OpenQuickLaunch->isChecked());
    saved &= settings.WriteBool(settings::SyncInternetTime, !chk_SyncInternetTime->isChecked());
    saved &= settings.WriteText(settings::GenerallyBrowser, edt_DefaultBrowser->text());
    // The session's index changes at once; the stored text is the same index written as a decimal
    // number.
    m_main.Context.Session->MyPintaroIndex = cmb_MyPintaro->currentIndex();
    saved
        &= settings.WriteText(settings::MyPintaro, QString::number(cmb_MyPintaro->currentIndex()));
    const QString language = cmb_Language->currentData().toString();
    // The language is written and applied through ChooseLanguage only when it changed.
    if (language != settings.ReadText(settings::LanguageChoice)) {
        saved &= settings.WriteText(settings::LanguageChoice, language);
        m_main.ChooseLanguage(language);
    }
    // The changes work for this run; the user hears that the next start
    // will not know them.
    if (!saved)
        Ui().ShowNotice(m_main.Context.Text(SettingsNotSavedText));
}

void Tfrm_Set::Open(Tfrm_Main &main)
{
    TRegEdit &settings = main.Context.Settings;
    // The dialog lives on the stack for the modal run; its controls are read after exec returns
    // and before the dialog is destroyed.
    Tfrm_Set dialog(main);
    // These two boxes are filled and saved here rather than in FillControls and Button1Click, and
    // they are saved only after OK.
    dialog.chk_WWW->setChecked(settings.ReadBool(settings::AutoOpenWWW));
    dialog.chk_Brief->setChecked(settings.ReadBool(settings::AutoOpenBrief));
    // Centered on the primary screen's usable area before it is shown.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both writes are made before the check, so a failure of the first does not skip the second.
    const bool www = settings.WriteBool(settings::AutoOpenWWW, dialog.chk_WWW->isChecked());
    const bool brief = settings.WriteBool(settings::AutoOpenBrief, dialog.chk_Brief->isChecked());
    // Either failed write brings up the notice.
    if (!www || !brief)
        Ui().ShowNotice(main.Context.Text(SettingsNotSavedText));
}

} // namespace pintaro
