#include "session/U_Set.h"

#include "foundation/Settings.h"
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

    constexpr TBiText WwwCaption { u"登录后自动打开我的导航", u"Auto open Navigation when log-in" };
    constexpr TBiText BriefCaption { u"登录后自动打开我的收藏", u"Auto Open BookMark when log-in" };
    constexpr TBiText AutoStartCaption { u"开机后自动运行Pintaro书签",
        u"Auto run Pintaro bookmark" };
    constexpr TBiText QuickLaunchCaption { u"登录后自动打开快速通道",
        u"Auto open QuickLanuch when log-in" };
    constexpr TBiText BrowserCaption { u"常用浏览器", u"The most useful brwoser" };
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
    constexpr int kInitialAlpha = 235;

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
    if (hotkey.IsEmpty())
        return {};
    int combined = hotkey.Key;
    if (hotkey.Alt)
        combined |= Qt::AltModifier;
    if (hotkey.Ctrl)
        combined |= Qt::ControlModifier;
    return QKeySequence(combined).toString(QKeySequence::NativeText);
}

void THotkeyEdit::SetHotkey(const THotkey &hotkey)
{
    m_hotkey = hotkey;
    setText(HotkeyText(hotkey));
}

void THotkeyEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool alt = modifiers & Qt::AltModifier, ctrl = modifiers & Qt::ControlModifier,
               shift = modifiers & Qt::ShiftModifier;
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(event); // moving on stays possible
        return;
    }
    if (AcceptableHotkey(event->key(), alt, ctrl, shift))
        SetHotkey({ event->key(), alt, ctrl });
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
    const std::pair<QLabel *, QWidget *> rows[] = { { lbl_CollectHk, hk_Collect },
        { lbl_CaptureHk, hk_Capture }, { lbl_SearchHk, hk_Search }, { Label1, tb_Alpha }, { Label2, cmb_MyPintaro } };
    int row = 0;
    for (const auto &[label, field] : rows) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    page->addLayout(grid);

    chk_SyncInternetTime = new QCheckBox(text(SyncTimeCaption), this);
    named(chk_SyncInternetTime, "chk_SyncInternetTime");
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
    setFixedSize(sizeHint().expandedTo(QSize(227, 0)));

    connect(BitBtn1, &QToolButton::clicked, this, &Tfrm_Set::BitBtn1Click);
    connect(tb_Alpha, &QSlider::valueChanged, this, &Tfrm_Set::tb_AlphaChange);
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    FillControls();
}

void Tfrm_Set::FillControls()
{
    const TRegEdit &settings = m_main.Context.Settings;
    const bool chosen = m_main.HotkeysChosen();
    hk_Collect->SetHotkey(chosen ? m_main.CollectHotkey() : DefaultCollectHotkey);
    hk_Capture->SetHotkey(chosen ? m_main.CaptureHotkey() : DefaultCaptureHotkey);
    hk_Search->SetHotkey(m_main.SearchHotkey());
    chk_AutoStart->setChecked(settings.ReadBool(settings::AutoRun));
    chk_OpenQuickLaunch->setChecked(!settings.ReadBool(settings::NotOpenQuickLaunch));
    chk_SyncInternetTime->setChecked(!settings.ReadBool(settings::SyncInternetTime));
    edt_DefaultBrowser->setText(settings.ReadText(settings::GenerallyBrowser));
    const QString page = settings.ReadText(settings::MyPintaro);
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
    m_main.SetAlpha(value);
    if (QObject *dialog = m_main.Context.Hub.CreateWindow(windows::CollectDialog))
        if (auto *window = qobject_cast<QWidget *>(dialog))
            window->setWindowOpacity(value / 255.0);
}

void Tfrm_Set::Button1Click()
{
    TRegEdit &settings = m_main.Context.Settings;
    m_main.SetHotkeys(hk_Collect->Hotkey(), hk_Capture->Hotkey());
    m_main.SetSearchHotkey(hk_Search->Hotkey());
    settings.WriteText(settings::SearchHotkey, HotkeySettingText(hk_Search->Hotkey()));
    const bool autoRun = chk_AutoStart->isChecked();
    settings.WriteBool(settings::AutoRun, autoRun);
    if (autoRun)
        CreateAutostartEntry(QCoreApplication::applicationFilePath());
    else if (AutostartEntryExists())
        RemoveAutostartEntry();
    settings.WriteBool(settings::NotOpenQuickLaunch, !chk_OpenQuickLaunch->isChecked());
    settings.WriteBool(settings::SyncInternetTime, !chk_SyncInternetTime->isChecked());
    settings.WriteText(settings::GenerallyBrowser, edt_DefaultBrowser->text());
    m_main.Context.Session->MyPintaroIndex = cmb_MyPintaro->currentIndex();
    settings.WriteText(settings::MyPintaro, QString::number(cmb_MyPintaro->currentIndex()));
}

void Tfrm_Set::Open(Tfrm_Main &main)
{
    TRegEdit &settings = main.Context.Settings;
    Tfrm_Set dialog(main);
    dialog.chk_WWW->setChecked(settings.ReadBool(settings::AutoOpenWWW));
    dialog.chk_Brief->setChecked(settings.ReadBool(settings::AutoOpenBrief));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings.WriteBool(settings::AutoOpenWWW, dialog.chk_WWW->isChecked());
    settings.WriteBool(settings::AutoOpenBrief, dialog.chk_Brief->isChecked());
}

} // namespace pintaro
