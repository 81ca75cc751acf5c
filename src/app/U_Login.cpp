/*
 * The frameless login window: a banner, a stacked area that switches between the name/password
 * page and the connecting page, and a proxy page below them that shows when the window is made
 * taller. Each show reloads the controls from the settings store (ShowWindow, LoadProxyPage).
 * Edits in the proxy boxes go straight into the worker's shared Proxy, and LoginClick and
 * StartLogin fill the worker's identity fields and set it to Start. Cancel pauses the worker, and
 * closing the window by any means saves the choices and emits Closed. Clicks on the labels and
 * banner, window dragging and port-box key filtering all pass through eventFilter, and the proxy
 * test runs in a TConnectionProbe that reports back to ProbeFinished.
 */
#include "app/U_Login.h"

#include "foundation/RegEdit.h"
#include "foundation/Scramble.h"
#include "foundation/ServiceConfig.h"
#include "foundation/Settings.h"
#include "link/CommunicateThread.h"
#include "link/ConnectionProbe.h"
#include "link/SelfInfo.h"
#include "platform/Autostart.h"
#include "platform/Browser.h"
#include "session/U_Icons.h"
#include "session/U_Texts.h"
#include "session/UiServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>

namespace pintaro {

namespace {

    // The window's captions and messages.
    constexpr TBiText TitleText { u"Pintaro书签", u"Pintaro Bookmarks" };
    constexpr TBiText UserText { u"用户名", u"    User" };
    constexpr TBiText PassText { u"密码", u"Pass" };
    constexpr TBiText NoProxyText { u"不使用代理设置", u"Don't use the proxy settings" };
    constexpr TBiText Socks5Text { u"SOCKS5代理", u"Socks5" };
    constexpr TBiText HttpProxyText { u"Http代理服务器", u"Http Proxy" };
    constexpr TBiText PleaseWaitText { u"请稍后：－)", u"Please wait......" };
    constexpr TBiText CancelText { u"取消", u"Cancel" };
    constexpr TBiText RememberText { u"记住密码", u"Remember" };
    constexpr TBiText AutoLoginText { u"自动登录", u"Auto Login" };
    constexpr TBiText LoginText { u"登录", u"Login" };
    constexpr TBiText NewAccountText { u"申请新Pintaro", u"New Account" };
    constexpr TBiText ProxySetText { u"代理设置", u"Proxy Set" };
    constexpr TBiText UseBrowserSettingText { u"使用浏览器设置", u"Use Browser Setting" };
    constexpr TBiText UseCustomSettingText { u"使用自定义设置", u"Use Custom Setting" };
    constexpr TBiText TypeText { u"类型", u"Type" };
    constexpr TBiText AddressText { u"地址", u"Address" };
    constexpr TBiText PortText { u"端口", u"Port" };
    constexpr TBiText DomainOptionText { u"域(可不填)", u"Domain(Option)" };
    constexpr TBiText TestText { u"测试", u"Test" };
    constexpr TBiText OfficialWebsiteText { u"Pintaro官方网站", u"Official website" };
    constexpr TBiText CloseText { u"×", u"X" };
    constexpr TBiText PleaseEnterTheUserNameText { u"请输入用户名！",
        u"Please enter the user name" };
    constexpr TBiText PleaseEnterThePasswordText { u"请输入密码！", u"Please enter the password" };
    constexpr TBiText ConnectionIsBeingTestedText { u"正在检测连接",
        u"Connection is being tested" };
    constexpr TBiText ConnectingText { u"正在连接服务器", u"Connecting" };
    constexpr TBiText SystemInformationText { u"系统信息", u"System information" };
    constexpr TBiText PleaseInputTheAddressesText { u"请输入地址！",
        u"Please input the addresses" };
    constexpr TBiText PleaseInputPortText { u"请输入端口！", u"Please input port!" };
    constexpr TBiText TestSuccessfullyText { u"测试通过！", u"Test successfully" };
    constexpr TBiText TestWithFailureText { u"测试失败！", u"Test with failure" };

    // Height of the banner strip; the stacked pages start directly below it.
    constexpr int kBannerHeight = 70;
    // Milliseconds between animation frames; with 8 frames one full turn takes 1200 ms.
    constexpr int kAnimationDelayMs = 150;
    constexpr int kCornerRadius = 5;
    // Home geometry of the Test button, right-aligned 16 pixels from the edge (kWidth - 126 +
    // 110). btn_TestClick widens it and EndProbeDisplay puts it back.
    constexpr QRect kTestButton { Tfrm_Login::kWidth - 126, 182, 110, 30 };

    // ComboBox_TypeChange puts these into the port box when the type becomes SOCKS5 or HTTP.
    const QString kSocksDefaultPort = QStringLiteral("1080");
    const QString kHttpDefaultPort = QStringLiteral("80");

    // Right-aligned and vertically centred by default, for captions that stand left of their box.
    QLabel *MakeLabel(QWidget *parent, const QRect &geometry,
        Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
    {
        auto *label = new QLabel(parent);
        label->setGeometry(geometry);
        label->setAlignment(alignment);
        return label;
    }

    QLineEdit *MakeEdit(QWidget *parent, const char *name, const QRect &geometry)
    {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(geometry);
        return edit;
    }

    // Accepts only ASCII digits, and empty text is not a number, so "8o80", " 80" and "" all fail.
    bool OnlyDigits(const QString &text)
    {
        if (text.isEmpty())
            return false;
        for (const QChar c : text)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    }

    // A spinning ring of dots, one frame of the connecting animation.
    QPixmap AnimationFrame(int frame)
    {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the centre of the pixmap; each dot is drawn 11 pixels above it, then
        // the painter turns.
        painter.translate(16, 16);
        // Eight dots, 45 degrees apart. A dot that is age steps behind frame gets alpha 255 -
        // age*28, so the current dot is opaque (255) and the one seven steps behind is 59.
        for (int i = 0; i < 8; ++i) {
            const int age = (frame - i + 8) % 8;
            painter.setBrush(QColor(0x2f, 0x6f, 0xc0, 255 - age * 28));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(0, -11), 3, 3);
            painter.rotate(45);
        }
        return pixmap;
    }

} // namespace

// Allows Backspace, Tab, Backtab, keys that type no text (arrows, modifiers), and one ASCII digit
// or '.'. isDigit alone would also accept digits of other scripts, so the below-128 check rejects
// a full-width '１' while '1' passes.
bool IsPortBoxKey(int key, const QString &text)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Tab || key == Qt::Key_Backtab || text.isEmpty())
        return true; // editing and navigation keys type nothing
    return text.size() == 1 && (text.at(0).isDigit() || text.at(0) == QLatin1Char('.'))
        && text.at(0).unicode() < 128;
}

// Splits at the first '@' after trimming. "me@host" gives user "me" and host "host"; "me" alone
// gets the service domain as host; "@x" gives an empty user.
LoginTarget SplitLoginName(const QString &typedName, const QString &serviceDomain)
{
    const QString name = typedName.trimmed();
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at < 0)
        return { name, serviceDomain };
    return { name.left(at), name.mid(at + 1) };
}

// The animation timer starts at once and runs for the window's lifetime, whichever page is
// showing. The probe is a child of the window, and the text that Finished carries is dropped.
Tfrm_Login::Tfrm_Login(
    TCommunicateThread *worker, TRegEdit *regEdit, TSelfInfo *selfInfo, Tfrm_Main *main)
    : TLoginWindow(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , worker_(worker)
    , regEdit_(regEdit)
    , selfInfo_(selfInfo)
    , main_(main)
    , probe_(new TConnectionProbe(this))
{
    setObjectName(QStringLiteral("frm_Login"));
    // Slightly see-through: 235/255, about 92% opaque.
    setWindowOpacity(235.0 / 255.0);
    // The width is fixed. The height ranges from the login height to the height with the proxy
    // page, and SetHeight only moves within this range.
    setMinimumSize(kWidth, kHeight);
    setMaximumSize(kWidth, kProxyHeight);
    SetHeight(kHeight);
    // Kept for the autostart entry that SaveSettings writes.
    ProgramPath = QCoreApplication::applicationFilePath();
    BuildControls();
    ApplyCaptions();
    Timer_Animation.setInterval(kAnimationDelayMs);
    // Cycles frames 0 to 7 and wraps to 0 after 7.
    connect(&Timer_Animation, &QTimer::timeout, this, [this] {
        animationFrame_ = (animationFrame_ + 1) % 8;
        img_Animation->setPixmap(AnimationFrame(animationFrame_));
    });
    Timer_Animation.start();
    connect(probe_, &TConnectionProbe::Finished, this,
        [this](bool passed, const QString &) { ProbeFinished(passed); });
}

Tfrm_Login::~Tfrm_Login() = default;

void Tfrm_Login::BuildControls()
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xee, 0xf3, 0xfa));
    setPalette(palette);
    // Gives disabled boxes a grey look and styles the two clickable labels as links; the selectors
    // rely on the object names set in BuildLoginPage.
    setStyleSheet(QStringLiteral(
        "QLineEdit:disabled, QComboBox:disabled { background: #e4e4e4; color: #808080; }"
        "QLabel#lbl_Apply, QLabel#lbl_ProxySet { color: #1d4f91; text-decoration: underline; }"));

    BuildBanner();
    // The stacked area covers only the login-height part below the banner. The proxy page is a
    // direct child placed below it, not a stacked page.
    TopPages = new QStackedWidget(this);
    TopPages->setGeometry(0, kBannerHeight, kWidth, kHeight - kBannerHeight);
    BuildLoginPage();
    BuildConnectingPage();
    BuildProxyPage();
    // Connections are made only after every control above exists.
    ConnectControls();
}

void Tfrm_Login::BuildBanner()
{
    img_Banner = new QLabel(this);
    img_Banner->setObjectName(QStringLiteral("Image1"));
    img_Banner->setGeometry(0, 0, kWidth, kBannerHeight);
    img_Banner->setPixmap(BannerPicture(QSize(kWidth, kBannerHeight)));
    img_Banner->setCursor(Qt::PointingHandCursor);
    // eventFilter receives the banner's mouse events: a click opens the web site and a press
    // starts a window drag.
    img_Banner->installEventFilter(this);

    lbl_Version = MakeLabel(img_Banner, QRect(kWidth - 90, kBannerHeight - 22, 84, 18));
    lbl_Version->setObjectName(QStringLiteral("lbl_Version"));
    lbl_Version->setText(QStringLiteral(PINTARO_VERSION_TEXT));
    lbl_Version->setStyleSheet(QStringLiteral("color: white;"));
    // Passes mouse events through, so clicks on the version text reach the banner.
    lbl_Version->setAttribute(Qt::WA_TransparentForMouseEvents);

    lbl_Close = MakeLabel(this, QRect(kWidth - 26, 2, 22, 22), Qt::AlignCenter);
    lbl_Close->setObjectName(QStringLiteral("Label16"));
    lbl_Close->setStyleSheet(QStringLiteral(
        "QLabel { color: white; font-size: 14pt; } QLabel:hover { color: #a8d8ff; }"));
    lbl_Close->setCursor(Qt::PointingHandCursor);
    lbl_Close->installEventFilter(this);
}

void Tfrm_Login::BuildLoginPage()
{
    Page_Login = new QWidget;
    Page_Login->setObjectName(QStringLiteral("Login"));
    // Each page is watched, so pressing on empty page space drags the frameless window.
    Page_Login->installEventFilter(this);
    lbl_Name = MakeLabel(Page_Login, QRect(40, 22, 96, 24));
    cmbx_Name = new QComboBox(Page_Login);
    cmbx_Name->setObjectName(QStringLiteral("cmbx_Name"));
    cmbx_Name->setEditable(true);
    // Names typed into the box are not added to its list.
    cmbx_Name->setInsertPolicy(QComboBox::NoInsert);
    cmbx_Name->setGeometry(142, 22, 210, 26);
    lbl_Pwd = MakeLabel(Page_Login, QRect(40, 58, 96, 24));
    edt_Pwd = MakeEdit(Page_Login, "edt_Pwd", QRect(142, 58, 210, 26));
    edt_Pwd->setEchoMode(QLineEdit::Password);
    ckb_RememberPWD = new QCheckBox(Page_Login);
    ckb_RememberPWD->setObjectName(QStringLiteral("ckb_RememberPWD"));
    ckb_RememberPWD->setGeometry(142, 92, 104, 22);
    ckb_AutoStart = new QCheckBox(Page_Login);
    ckb_AutoStart->setObjectName(QStringLiteral("ckb_AutoStart"));
    ckb_AutoStart->setGeometry(250, 92, 110, 22);
    img_Login = new QPushButton(Page_Login);
    img_Login->setObjectName(QStringLiteral("img_Login"));
    img_Login->setGeometry(142, 124, 210, 32);
    lbl_Apply = MakeLabel(Page_Login, QRect(16, 178, 190, 22), Qt::AlignLeft | Qt::AlignVCenter);
    lbl_Apply->setObjectName(QStringLiteral("lbl_Apply"));
    lbl_Apply->setCursor(Qt::PointingHandCursor);
    lbl_Apply->installEventFilter(this);
    lbl_ProxySet = MakeLabel(Page_Login, QRect(kWidth - 176, 178, 160, 22));
    lbl_ProxySet->setObjectName(QStringLiteral("lbl_ProxySet"));
    lbl_ProxySet->setCursor(Qt::PointingHandCursor);
    lbl_ProxySet->installEventFilter(this);
    TopPages->addWidget(Page_Login);
}

void Tfrm_Login::BuildConnectingPage()
{
    Page_Connecting = new QWidget;
    Page_Connecting->setObjectName(QStringLiteral("Connecting"));
    Page_Connecting->installEventFilter(this);
    img_Animation = new QLabel(Page_Connecting);
    img_Animation->setGeometry((kWidth - 32) / 2, 26, 32, 32);
    img_Animation->setPixmap(AnimationFrame(0));
    lbl_Process = MakeLabel(Page_Connecting, QRect(16, 68, kWidth - 32, 24), Qt::AlignCenter);
    lbl_Process->setObjectName(QStringLiteral("lbl_Process"));
    lbl_Wait = MakeLabel(Page_Connecting, QRect(16, 94, kWidth - 32, 24), Qt::AlignCenter);
    btn_Cancel = new QPushButton(Page_Connecting);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    btn_Cancel->setGeometry((kWidth - 110) / 2, 138, 110, 30);
    TopPages->addWidget(Page_Connecting);
}

// The proxy page lies below the others, seen while the window is 500 pixels
// high.
void Tfrm_Login::BuildProxyPage()
{
    // Its parent is the window itself and it sits at y = kHeight, so it stays outside the visible
    // area until SetHeight(kProxyHeight).
    Page_Proxy = new QWidget(this);
    Page_Proxy->setObjectName(QStringLiteral("Proxy"));
    Page_Proxy->setGeometry(0, kHeight, kWidth, kProxyHeight - kHeight);
    Page_Proxy->installEventFilter(this);
    auto *rule = new QFrame(Page_Proxy);
    rule->setGeometry(12, 0, kWidth - 24, 2);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    RadioButton_Browser = new QRadioButton(Page_Proxy);
    RadioButton_Browser->setObjectName(QStringLiteral("RadioButton_Browser"));
    RadioButton_Browser->setGeometry(24, 10, 186, 24);
    RadioButton_UserDef = new QRadioButton(Page_Proxy);
    RadioButton_UserDef->setObjectName(QStringLiteral("RadioButton_UserDef"));
    RadioButton_UserDef->setGeometry(214, 10, 190, 24);
    lbl_Type = MakeLabel(Page_Proxy, QRect(8, 44, 104, 24));
    ComboBox_Type = new QComboBox(Page_Proxy);
    ComboBox_Type->setObjectName(QStringLiteral("ComboBox_Type"));
    ComboBox_Type->setGeometry(118, 44, 286, 26);
    // Three empty entries whose texts ApplyCaptions fills in. Index 0 is no proxy, 1 SOCKS5 and 2
    // HTTP, the indices used throughout this file.
    ComboBox_Type->addItems({ QString(), QString(), QString() });
    lbl_Address = MakeLabel(Page_Proxy, QRect(8, 78, 104, 24));
    edt_ProxyAddress = MakeEdit(Page_Proxy, "edt_ProxyAddress", QRect(118, 78, 170, 26));
    lbl_Port = MakeLabel(Page_Proxy, QRect(290, 78, 44, 24));
    edt_ProxyPort = MakeEdit(Page_Proxy, "edt_ProxyPort", QRect(338, 78, 66, 26));
    // eventFilter checks each key press on the port box against IsPortBoxKey.
    edt_ProxyPort->installEventFilter(this);
    lbl_ProxyUser = MakeLabel(Page_Proxy, QRect(8, 112, 104, 24));
    edt_ProxyUserName = MakeEdit(Page_Proxy, "edt_ProxyUserName", QRect(118, 112, 110, 26));
    lbl_ProxyPwd = MakeLabel(Page_Proxy, QRect(230, 112, 50, 24));
    edt_ProxyPwd = MakeEdit(Page_Proxy, "edt_ProxyPwd", QRect(284, 112, 120, 26));
    edt_ProxyPwd->setEchoMode(QLineEdit::Password);
    lbl_Domain = MakeLabel(Page_Proxy, QRect(8, 146, 104, 24));
    edt_ProxyDemain = MakeEdit(Page_Proxy, "edt_ProxyDemain", QRect(118, 146, 286, 26));
    btn_Test = new QPushButton(Page_Proxy);
    btn_Test->setObjectName(QStringLiteral("btn_Test"));
    btn_Test->setGeometry(kTestButton);
}

void Tfrm_Login::ConnectControls()
{
    connect(img_Login, &QPushButton::clicked, this, &Tfrm_Login::LoginClick);
    // Return in the name box or the password box logs in.
    connect(cmbx_Name->lineEdit(), &QLineEdit::returnPressed, this, &Tfrm_Login::LoginClick);
    connect(edt_Pwd, &QLineEdit::returnPressed, this, &Tfrm_Login::LoginClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Login::Cancel);
    connect(btn_Test, &QPushButton::clicked, this, &Tfrm_Login::btn_TestClick);
    connect(ckb_AutoStart, &QCheckBox::clicked, this, &Tfrm_Login::ckb_AutoStartClick);
    connect(ComboBox_Type, &QComboBox::currentIndexChanged, this, &Tfrm_Login::ComboBox_TypeChange);
    connect(RadioButton_Browser, &QRadioButton::clicked, this, &Tfrm_Login::RadioButtonClick);
    connect(RadioButton_UserDef, &QRadioButton::clicked, this, &Tfrm_Login::RadioButtonClick);
    // Every keystroke in a proxy box updates the worker's shared proxy through Proxy.Edit straight
    // away, not only at login.
    connect(edt_ProxyAddress, &QLineEdit::textChanged, this, [this](const QString &text) {
        worker_->Proxy.Edit([&](TProxyInfo &proxy) { proxy.Address = text; });
    });
    connect(edt_ProxyUserName, &QLineEdit::textChanged, this, [this](const QString &text) {
        worker_->Proxy.Edit([&](TProxyInfo &proxy) { proxy.User = text; });
    });
    connect(edt_ProxyPwd, &QLineEdit::textChanged, this, [this](const QString &text) {
        worker_->Proxy.Edit([&](TProxyInfo &proxy) { proxy.PasswordText = text; });
    });
    connect(edt_ProxyDemain, &QLineEdit::textChanged, this, [this](const QString &text) {
        worker_->Proxy.Edit([&](TProxyInfo &proxy) { proxy.Domain = text; });
    });
    connect(edt_ProxyPort, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The box's number becomes the worker's port whenever the box holds one.
        bool ok = false;
        // Text that does not parse, such as an emptied box, leaves the last good port in place.
        const int port = text.trimmed().toInt(&ok);
        if (ok)
            worker_->Proxy.Edit([&](TProxyInfo &proxy) { proxy.Port = port; });
    });
}

// Sets every visible text from its TBiText pair, so calling it again refreshes all of them;
// ShowWindow calls it again at its end.
void Tfrm_Login::ApplyCaptions()
{
    setFont(WindowFont());
    setWindowTitle(Caption(TitleText));
    lbl_Name->setText(Caption(UserText));
    lbl_ProxyUser->setText(Caption(UserText));
    lbl_Pwd->setText(Caption(PassText));
    lbl_ProxyPwd->setText(Caption(PassText));
    // The item order must stay: 0 no proxy, 1 SOCKS5, 2 HTTP.
    ComboBox_Type->setItemText(0, Caption(NoProxyText));
    ComboBox_Type->setItemText(1, Caption(Socks5Text));
    ComboBox_Type->setItemText(2, Caption(HttpProxyText));
    lbl_Wait->setText(Caption(PleaseWaitText));
    btn_Cancel->setText(Caption(CancelText));
    ckb_RememberPWD->setText(Caption(RememberText));
    ckb_AutoStart->setText(Caption(AutoLoginText));
    img_Login->setText(Caption(LoginText));
    lbl_Apply->setText(Caption(NewAccountText));
    lbl_ProxySet->setText(Caption(ProxySetText));
    RadioButton_Browser->setText(Caption(UseBrowserSettingText));
    RadioButton_UserDef->setText(Caption(UseCustomSettingText));
    lbl_Type->setText(Caption(TypeText));
    lbl_Address->setText(Caption(AddressText));
    lbl_Port->setText(Caption(PortText));
    lbl_Domain->setText(Caption(DomainOptionText));
    btn_Test->setText(Caption(TestText));
    img_Banner->setToolTip(Caption(OfficialWebsiteText));
    lbl_Close->setText(Caption(CloseText));
}

void Tfrm_Login::SetHeight(int height)
{
    // Only the height changes, within limits set once: changing the limits
    // of a shown window lets some window managers place it anew.
    resize(kWidth, height);
}

// Centres the window on the primary screen's free area using the login height, then ShowWindow
// resets the window's state.
void Tfrm_Login::showEvent(QShowEvent *event)
{
    TLoginWindow::showEvent(event);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
    }
    ShowWindow();
}

void Tfrm_Login::ShowWindow()
{
    // Setting index 0 first gives LoadProxyPage a known index to compare against the stored type.
    ComboBox_Type->setCurrentIndex(0);
    SetHeight(kHeight);
    TopPages->setCurrentWidget(Page_Login);
    cmbx_Name->setFocus();

    // The stored flag and the worker's flag are opposites: the worker sees a first run when the
    // setting reads false.
    worker_->FirstRun = !regEdit_->ReadBool(settings::FirstRun);

    ckb_AutoStart->setChecked(regEdit_->ReadBool(settings::AutoRun));
    ckb_RememberPWD->setChecked(regEdit_->ReadBool(settings::Remember));
    // The name and password are stored encoded and decoded here; SaveSettings writes them with
    // EncodeStoredCredential.
    cmbx_Name->setEditText(DecodeStoredCredential(regEdit_->ReadText(settings::Name)));
    edt_Pwd->setText(DecodeStoredCredential(regEdit_->ReadText(settings::Password)));

    LoadProxyPage();

    // Automatic login needs all three: the caller's AutoLoginAllowed, Remember and Auto Login. It
    // runs before the captions are applied again below.
    if (AutoLoginAllowed && ckb_RememberPWD->isChecked() && ckb_AutoStart->isChecked())
        LoginClick();

    // Keeps the current height and applies the fixed width again.
    resize(kWidth, height());
    ApplyCaptions();
}

void Tfrm_Login::LoadProxyPage()
{
    loadingProxyPage_ = true;
    const TProxySettings stored = LoadProxySettings(*regEdit_);
    RadioButton_Browser->setChecked(stored.UseBrowser);
    RadioButton_UserDef->setChecked(!stored.UseBrowser);

    // If the combo box already shows the stored type, setCurrentIndex would emit nothing, so the
    // handler is called directly. Either way ComboBox_TypeChange runs once and puts the default
    // port in the box.
    const int type = stored.Type;
    if (ComboBox_Type->currentIndex() == type)
        ComboBox_TypeChange(); // the change handling runs even when the entry stays
    else
        ComboBox_Type->setCurrentIndex(type);
    EnableProxyFields();

    // The stored values overwrite the defaults ComboBox_TypeChange put in. For HTTP an empty
    // stored port keeps the default 80, while SOCKS5 always takes the stored port, even an empty
    // one.
    if (type == ProxySocks5 || type == ProxyHttp) {
        edt_ProxyAddress->setText(stored.Address);
        if (type == ProxySocks5 || !stored.Port.trimmed().isEmpty())
            edt_ProxyPort->setText(stored.Port);
        edt_ProxyUserName->setText(stored.User);
        edt_ProxyPwd->setText(stored.Password);
        // The domain applies only to HTTP; for SOCKS5 the box is emptied.
        edt_ProxyDemain->setText(type == ProxyHttp ? stored.Domain : QString());
    }
    loadingProxyPage_ = false;
}

// With browser settings every box is off. With custom settings the type box is on, address, port,
// user and password need SOCKS5 or HTTP, and the domain needs HTTP. Test stays off while a probe
// is running.
void Tfrm_Login::EnableProxyFields()
{
    const bool custom = RadioButton_UserDef->isChecked();
    const int type = ComboBox_Type->currentIndex();
    ComboBox_Type->setEnabled(custom);
    const bool proxyBoxes = custom && (type == 1 || type == 2);
    edt_ProxyAddress->setEnabled(proxyBoxes);
    edt_ProxyPort->setEnabled(proxyBoxes);
    edt_ProxyUserName->setEnabled(proxyBoxes);
    edt_ProxyPwd->setEnabled(proxyBoxes);
    edt_ProxyDemain->setEnabled(custom && type == 2);
    btn_Test->setEnabled(proxyBoxes && !probe_->Running());
}

void Tfrm_Login::ComboBox_TypeChange()
{
    const int type = ComboBox_Type->currentIndex();
    // Index 0 empties the port box, and the other types get their default port. Through the
    // textChanged connection, the default also becomes the worker's port.
    if (type == 0)
        edt_ProxyPort->clear();
    else
        edt_ProxyPort->setText(type == 1 ? kSocksDefaultPort : kHttpDefaultPort);
    // qMax turns -1, the index of an empty combo box, into 0.
    worker_->Proxy.Edit(
        [&](TProxyInfo &proxy) { proxy.ProxyType = static_cast<quint8>(qMax(0, type)); });
    EnableProxyFields();
}

void Tfrm_Login::RadioButtonClick()
{
    const bool useBrowser = RadioButton_Browser->isChecked();
    worker_->Proxy.Edit([&](TProxyInfo &proxy) { proxy.UseBrowser = useBrowser; });
    EnableProxyFields();
}

void Tfrm_Login::lbl_ProxySetClick()
{
    // Switches between the two heights, which shows or hides the proxy page.
    SetHeight(ProxyPageOpen() ? kHeight : kProxyHeight);
}

void Tfrm_Login::ckb_AutoStartClick()
{
    // Checking Auto Login also checks Remember, as ShowWindow's automatic login needs both;
    // unchecking it leaves Remember as it is.
    if (ckb_AutoStart->isChecked())
        ckb_RememberPWD->setChecked(true);
}

int Tfrm_Login::PortFromBox(int fallback) const
{
    const QString text = edt_ProxyPort->text();
    return OnlyDigits(text) ? text.toInt() : fallback;
}

void Tfrm_Login::ShowConnectingPage(const QString &progress)
{
    lbl_Process->setText(progress);
    TopPages->setCurrentWidget(Page_Connecting);
}

void Tfrm_Login::LoginClick()
{
    // A blank name or password stops here with a notice, and nothing else changes.
    if (cmbx_Name->currentText().trimmed().isEmpty()) {
        Ui().ShowNotice(Caption(PleaseEnterTheUserNameText));
        return;
    }
    if (edt_Pwd->text().trimmed().isEmpty()) {
        Ui().ShowNotice(Caption(PleaseEnterThePasswordText));
        return;
    }
    // Hides the proxy page before connecting.
    SetHeight(kHeight);
    if (main_)
        main_->StartTrayAnimation();

    if (RadioButton_Browser->isChecked()) {
        // The worker detects the desktop's proxy before it connects: the
        // probe and the discovery may take seconds, and this window keeps
        // painting and can be closed meanwhile.
        worker_->DetectProxy = true;
    } else {
        worker_->DetectProxy = false;
        const int type = ComboBox_Type->currentIndex();
        worker_->Proxy.Edit([&](TProxyInfo &proxy) {
            proxy.ProxyType = static_cast<quint8>(qMax(0, type));
            // With no proxy, every proxy field is wiped so that no earlier value reaches the
            // worker.
            if (type <= 0) {
                proxy.Address.clear();
                proxy.Port = 0;
                proxy.User.clear();
                proxy.PasswordText.clear();
                proxy.Domain.clear();
            } else {
                proxy.Address = edt_ProxyAddress->text().trimmed();
                // A port box that is not all digits sends port 0.
                proxy.Port = PortFromBox(0);
                proxy.User = edt_ProxyUserName->text().trimmed();
                proxy.PasswordText = edt_ProxyPwd->text().trimmed();
                proxy.Domain = type == 2 ? edt_ProxyDemain->text().trimmed() : QString();
            }
        });
    }

    ShowConnectingPage(Caption(ConnectionIsBeingTestedText));
    ShowConnectingPage(Caption(ConnectingText));
    StartLogin();
}

void Tfrm_Login::StartLogin()
{
    // Clears the previous identity before the new one is written.
    selfInfo_->Reset();
    // The name is lower-cased in the box itself, so SaveSettings later stores the lower-case form.
    cmbx_Name->setEditText(cmbx_Name->currentText().toLower());
    TopPages->setCurrentWidget(Page_Connecting);

    const QString domain = Service().ServerDomain;
    const LoginTarget target = SplitLoginName(cmbx_Name->currentText(), domain);
    const QString user = target.User.trimmed();
    const QString password = edt_Pwd->text().trimmed();

    // The Jid always uses the service domain, even when the typed name carries its own host, which
    // becomes only ServerHost. Typing "Me@host" with domain d gives Jid "me@d" and ServerHost
    // "host".
    worker_->Jid = user + QLatin1Char('@') + domain;
    selfInfo_->Jid = worker_->Jid;
    selfInfo_->FullName = user;
    worker_->ServerHost = target.Host;
    worker_->UserName = user;
    worker_->Password = password;
    selfInfo_->Password = password;
    // The state is set last, after every field the worker reads has been filled.
    worker_->SetState(Start);
}

void Tfrm_Login::Cancel()
{
    if (main_)
        main_->StopTrayAnimation();
    // Pauses the worker and marks the link disconnected, then the login page returns.
    worker_->SetState(Paused);
    worker_->LinkStatus = Disconnected;
    TopPages->setCurrentWidget(Page_Login);
}

void Tfrm_Login::ShowLoginPage()
{
    TopPages->setCurrentWidget(Page_Login);
}

void Tfrm_Login::SaveSettings()
{
    const bool autoRun = ckb_AutoStart->isChecked();
    regEdit_->WriteBool(settings::AutoRun, autoRun);
    // The autostart entry follows the checkbox on every save: created when it is checked, removed
    // when it is not.
    if (autoRun)
        CreateAutostartEntry(ProgramPath);
    else
        RemoveAutostartEntry();

    if (ckb_RememberPWD->isChecked()) {
        regEdit_->WriteBool(settings::Remember, true);
        regEdit_->WriteText(
            settings::Name, EncodeStoredCredential(cmbx_Name->currentText().trimmed()));
        regEdit_->WriteText(settings::Password, EncodeStoredCredential(edt_Pwd->text().trimmed()));
    } else {
        // Without Remember, the stored name and password are overwritten with empty text, not just
        // left unused.
        regEdit_->WriteBool(settings::Remember, false);
        regEdit_->WriteText(settings::Name, QString());
        regEdit_->WriteText(settings::Password, QString());
    }

    // The proxy values come from the worker's shared proxy, not from the boxes, so they include
    // whatever the edits and LoginClick wrote there. The port is stored as text: 0 becomes "0".
    const TProxyInfo proxy = worker_->Proxy.Get();
    TProxySettings stored;
    stored.UseBrowser = RadioButton_Browser->isChecked();
    stored.Type = static_cast<TProxyType>(proxy.ProxyType);
    stored.Address = proxy.Address;
    stored.Port = QString::number(proxy.Port);
    stored.User = proxy.User;
    stored.Password = proxy.PasswordText;
    stored.Domain = proxy.Domain;
    SaveProxySettings(*regEdit_, stored);
}

void Tfrm_Login::CloseClick()
{
    close();
}

void Tfrm_Login::closeEvent(QCloseEvent *event)
{
    // However the window is closed (the "×" label, the window manager), the
    // choices are saved and the main window learns of it.
    TLoginWindow::closeEvent(event);
    // A running test is cancelled, and the busy cursor and Test button are reset, before saving.
    if (probe_->Running()) {
        probe_->Cancel();
        EndProbeDisplay();
    }
    SaveSettings();
    emit Closed();
}

void Tfrm_Login::BannerClick()
{
    Ui().OpenUrl(Service().WebSiteUrl);
}

void Tfrm_Login::lbl_ApplyClick()
{
    // "register" is appended directly to WebSiteUrl, with no separator added.
    Ui().OpenUrl(Service().WebSiteUrl + QStringLiteral("register"));
}

void Tfrm_Login::btn_TestClick()
{
    const QString caption = Caption(SystemInformationText);
    if (edt_ProxyAddress->text().trimmed().isEmpty()) {
        Ui().InfoBox(caption, Caption(PleaseInputTheAddressesText));
        return;
    }
    if (edt_ProxyPort->text().trimmed().isEmpty()) {
        Ui().InfoBox(caption, Caption(PleaseInputPortText));
        return;
    }
    const int type = ComboBox_Type->currentIndex();
    // Only SOCKS5 (1) and HTTP (2) can be tested; with no proxy the failure message shows at once.
    if (type != 1 && type != 2) {
        Ui().InfoBox(caption, Caption(TestWithFailureText));
        return;
    }
    // The check runs on: the button stays off and says so until the
    // outcome arrives in ProbeFinished.
    btn_Test->setEnabled(false);
    btn_Test->setText(Caption(ConnectionIsBeingTestedText));
    // Wider to the left while the longer caption shows.
    const int wide = btn_Test->fontMetrics().horizontalAdvance(btn_Test->text()) + 24;
    btn_Test->setGeometry(
        QRect(kTestButton).adjusted(-qMax(0, wide - kTestButton.width()), 0, 0, 0));
    setCursor(Qt::BusyCursor);
    // The SOCKS5 test takes no box values, while the HTTP test gets the raw, untrimmed box texts.
    if (type == 1)
        probe_->TestSocketPath();
    else
        probe_->TestHttpProxy(edt_ProxyAddress->text(), edt_ProxyPort->text(),
            edt_ProxyUserName->text(), edt_ProxyPwd->text());
}

void Tfrm_Login::EndProbeDisplay()
{
    // Undoes what btn_TestClick changed; EnableProxyFields turns Test back on once the probe no
    // longer reports running.
    unsetCursor();
    btn_Test->setText(Caption(TestText));
    btn_Test->setGeometry(kTestButton);
    EnableProxyFields();
}

void Tfrm_Login::ProbeFinished(bool passed)
{
    EndProbeDisplay();
    Ui().InfoBox(Caption(SystemInformationText),
        passed ? Caption(TestSuccessfullyText) : Caption(TestWithFailureText));
}

void Tfrm_Login::resizeEvent(QResizeEvent *event)
{
    TLoginWindow::resizeEvent(event);
    // The 5-pixel rounded corners come from a mask that is rebuilt on every resize, because the
    // height changes when the proxy page opens.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void Tfrm_Login::keyPressEvent(QKeyEvent *event)
{
    // When any other control has focus, Enter calls StartLogin directly, without LoginClick's
    // blank name and password checks. In the name and password boxes it is swallowed here, since
    // their returnPressed already called LoginClick.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in the name or password box is the Login button (it reaches
        // the window too, once the box has handled it).
        QWidget *focus = focusWidget();
        if (focus != cmbx_Name->lineEdit() && focus != cmbx_Name && focus != edt_Pwd)
            StartLogin();
        return;
    }
    TLoginWindow::keyPressEvent(event);
}

bool Tfrm_Login::eventFilter(QObject *watched, QEvent *event)
{
    // A rejected key in the port box beeps and is consumed; allowed keys pass through.
    if (watched == edt_ProxyPort && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!IsPortBoxKey(key->key(), key->text())) {
            QApplication::beep();
            return true;
        }
        return false;
    }
    // A release counts as a click only for the left button and within 3 pixels (Manhattan) of the
    // press, so ending a drag on the banner does not open the site. The three text labels always
    // consume the release, while the banner's release is passed on.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool moved = (mouse->globalPosition().toPoint() - pressGlobal_).manhattanLength() > 3;
        dragging_ = false;
        if (mouse->button() == Qt::LeftButton && !moved) {
            if (watched == lbl_Close)
                CloseClick();
            else if (watched == lbl_ProxySet)
                lbl_ProxySetClick();
            else if (watched == lbl_Apply)
                lbl_ApplyClick();
            else if (watched == img_Banner)
                BannerClick();
        }
        return watched == lbl_Close || watched == lbl_ProxySet || watched == lbl_Apply;
    }
    // A press on the banner or on empty page space starts a drag. dragStart_ is the cursor's
    // offset from the window's corner, so the window follows the cursor at that offset.
    const bool dragArea = watched == img_Banner || watched == Page_Login
        || watched == Page_Connecting || watched == Page_Proxy;
    if (dragArea && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        pressGlobal_ = mouse->globalPosition().toPoint();
        if (mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            dragStart_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        }
    } else if (dragArea && event->type() == QEvent::MouseMove && dragging_) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        move(mouse->globalPosition().toPoint() - dragStart_);
    } else if (event->type() == QEvent::MouseButtonPress
        && (watched == lbl_Close || watched == lbl_ProxySet || watched == lbl_Apply)) {
        // A press on one of the labels only records the position for the click test and is
        // consumed.
        pressGlobal_ = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        return true;
    }
    return TLoginWindow::eventFilter(watched, event);
}

} // namespace pintaro
