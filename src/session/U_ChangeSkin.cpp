/*
 * Builds the skin dialog: three radio buttons, each above a preview of the floating window drawn
 * for its skin. ShowModal checks the stored skin's radio, centres the dialog and runs it modally.
 * Ok applies the checked skin to the main window and stores it in the Skins setting before
 * closing; Cancel closes without changing anything. SkinOfRadio turns a radio's index into a skin,
 * and RadioOfSkin turns a skin back into an index.
 */
#include "session/U_ChangeSkin.h"

#include "foundation/Settings.h"
#include "session/AppContext.h"
#include "session/FloatingWindow.h"
#include "session/U_Main.h"
#include "session/U_SkinPictures.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

namespace {

    constexpr TBiText HeadCaption { u"给我的Pintaro书签换肤", u"Change Skin For My Pintaro" };
    constexpr TBiText RadioCaptions[3] = { { u"默认皮肤", u"Default Skin" },
        { u"蓝色圆形按钮", u"Blue Skin" }, { u"蓝色大图标按钮", u"Big Blue Skin" } };
    constexpr TBiText OkCaption { u"确认", u"Ok" };
    constexpr TBiText CancelCaption { u"取消", u"Cancel" };
    // The captions of the preview's four action buttons, picked by the word index in the button
    // table below.
    constexpr TBiText Words[4] = { { u"收藏", u"Collect" }, { u"推荐", u"Recommend" },
        { u"便签", u"Note" }, { u"提醒", u"Remind" } };

} // namespace

QPixmap SkinPreviewPicture(int skin, int languageType, qreal ratio)
{
    TSkinLayout layout;
    // A skin without a layout gives a null pixmap, so its preview label stays empty.
    if (!SkinLayout(skin, layout))
        return {};
    QPixmap picture = SkinBackground(skin, layout.Window, ratio);
    QPainter painter(&picture);
    // Each button's kind, position, size and index into Words; the minimise button has -1 and is
    // drawn without a caption.
    const std::tuple<TSkinButton, QPoint, QSize, int> buttons[] = {
        { TSkinButton::Collect, layout.Collect, layout.BigButton, 0 },
        { TSkinButton::Recommend, layout.Recommend, layout.SmallButton, 1 },
        { TSkinButton::Note, layout.Note, layout.SmallButton, 2 },
        { TSkinButton::Reminder, layout.Reminder, layout.SmallButton, 3 },
        { TSkinButton::Minimise, layout.Minimise, layout.MinimiseButton, -1 },
    };
    for (const auto &[kind, at, size, word] : buttons)
        painter.drawPixmap(at,
            SkinButtonPicture(skin, kind, false, size,
                word >= 0 ? Words[word].For(languageType) : QString(), ratio));
    if (layout.CollectLabelShown) {
        painter.setPen(QColor(QRgb(layout.CollectLabelColor)));
        // drawText puts the text's baseline at the point, so the 12-pixel offset lowers the word
        // to below the label's top-left corner.
        painter.drawText(layout.CollectLabel + QPoint(0, 12), QStringLiteral("收藏"));
    }
    return picture;
}

// The dialog has no parent and stays above other windows, so it shows even while the main window
// is hidden.
Tfrm_ChangeSkin::Tfrm_ChangeSkin(Tfrm_Main &main)
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
            | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_main(main)
{
    setObjectName(QStringLiteral("frm_ChangeSkin"));
    auto text = [&main](const TBiText &pair) { return main.Context.Text(pair); };
    setWindowTitle(text(ChangeSkinTitle));

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(16, 16, 16, 14);
    page->setSpacing(8);
    lbl_Head = new QLabel(text(HeadCaption), this);
    lbl_Head->setObjectName(QStringLiteral("Label1"));
    QFont bold = lbl_Head->font();
    bold.setBold(true);
    lbl_Head->setFont(bold);
    page->addWidget(lbl_Head);

    // Pointers to the member pointers, so one loop can create rb_Skin1..3 and img_Skin1..3 by
    // index.
    QRadioButton **radios[3] = { &rb_Skin1, &rb_Skin2, &rb_Skin3 };
    QLabel **images[3] = { &img_Skin1, &img_Skin2, &img_Skin3 };
    // Previews are drawn at the dialog's device pixel ratio so they stay sharp on high-density
    // screens.
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < 3; ++i) {
        *radios[i] = new QRadioButton(text(RadioCaptions[i]), this);
        (*radios[i])->setObjectName(QStringLiteral("rb_Skin%1").arg(i + 1));
        *images[i] = new QLabel(this);
        (*images[i])->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        (*images[i])
            ->setPixmap(SkinPreviewPicture(SkinOfRadio[i], main.Context.Language.Type, ratio));
        page->addWidget(*radios[i]);
        auto *indent = new QHBoxLayout;
        indent->setContentsMargins(16, 0, 0, 8);
        indent->addWidget(*images[i]);
        indent->addStretch();
        page->addLayout(indent);
    }
    page->addStretch();
    auto *buttons = new QHBoxLayout;
    btn_Ok = new QPushButton(text(OkCaption), this);
    btn_Close = new QPushButton(text(CancelCaption), this);
    btn_Ok->setObjectName(QStringLiteral("btn_Ok"));
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    btn_Ok->setDefault(true);
    buttons->addSpacing(16);
    buttons->addWidget(btn_Ok);
    buttons->addWidget(btn_Close);
    buttons->addStretch();
    page->addLayout(buttons);
    // The width is at least 344 pixels and the height follows the layout; the size is then fixed.
    setFixedSize(sizeHint().expandedTo(QSize(344, 0)));

    // The choice is applied before accept() closes the dialog; with no radio checked, Ok closes it
    // without any change.
    connect(btn_Ok, &QPushButton::clicked, this, [this] {
        btn_OkClick();
        accept();
    });
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_ChangeSkin::FillControls()
{
    const int skin = SkinFromSetting(m_main.Context.Settings.ReadSetting(settings::Skins));
    QRadioButton *radios[3] = { rb_Skin1, rb_Skin2, rb_Skin3 };
    // SkinFromSetting turns the stored text into a skin, and RadioOfSkin turns that skin into the
    // index of the radio to check.
    radios[RadioOfSkin(skin)]->setChecked(true);
}

void Tfrm_ChangeSkin::btn_OkClick()
{
    const QRadioButton *radios[3] = { rb_Skin1, rb_Skin2, rb_Skin3 };
    // Radio buttons that share a parent exclude each other, so at most one is checked and only
    // that one is applied.
    for (int i = 0; i < 3; ++i) {
        if (!radios[i]->isChecked())
            continue;
        m_main.ApplySkin(SkinOfRadio[i]);
        // Stored as a decimal number, which FillControls reads back through SkinFromSetting the
        // next time the dialog opens.
        m_main.Context.Settings.WriteText(settings::Skins, QString::number(SkinOfRadio[i]));
        return;
    }
}

void Tfrm_ChangeSkin::ShowModal()
{
    // Runs on every showing, so an unconfirmed choice from the last showing is replaced by the
    // stored skin.
    FillControls();
    // Centres the dialog in the primary screen's free area; with no screen, the dialog keeps its
    // position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    raise();
    exec();
}

} // namespace pintaro
