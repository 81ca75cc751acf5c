/*
 * Builds a page that previews a picture, saves it as a JPG file or copies it to the clipboard, and
 * uploads it so that its address can be sent to the recipients in the share block. ShowPicture or
 * the browse button sets both the preview and PictureFile. Sending uploads the file at
 * PictureFile, not the preview, so the two have to change together. While an upload runs,
 * m_uploading is set and the send button is disabled until the callback returns. On failure the
 * callback keeps the page as it was; on success it passes the address to the actions, then clears
 * and closes the page.
 */
#include "collect/U_PicturePage.h"

#include "collect/CollectActions.h"
#include "collect/CollectTexts.h"
#include "collect/PictureUpload.h"
#include "collect/U_CollectWidgets.h"
#include "collect/U_ShareBlock.h"
#include "foundation/ServiceConfig.h"
#include "link/CommunicateThread.h"
#include "session/AppContext.h"
#include "session/UiServices.h"

#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ct = collecttext;

TPicturePage::TPicturePage(TAppContext &context, TCollectActions &actions, QWidget *parent)
    : TCollectPage(context, actions, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    Img_Pic_Preview = new TPictureArea(this);
    column->addWidget(Img_Pic_Preview);
    auto *pathRow = new QHBoxLayout;
    Edt_Pic_Path = new QLineEdit(this);
    btn_Pic_Browse = new QPushButton(u"..."_s, this);
    pathRow->addWidget(Edt_Pic_Path, 1);
    pathRow->addWidget(btn_Pic_Browse);
    // The path field and browse button are placed in the layout but start hidden, so browsing only
    // works once something makes them visible.
    Edt_Pic_Path->hide();
    btn_Pic_Browse->hide();
    column->addLayout(pathRow);
    // Passing false gives this page's share block no CopyOnly button, so Share->CopyOnly stays
    // null here.
    Share = new TShareBlock(context, false, this);
    column->addWidget(Share, 1);
    auto *buttons = new QHBoxLayout;
    btn_Pic_SaveTo = new QPushButton(this);
    btn_Pic_CopyToClipboard = new QPushButton(this);
    btn_Pic_SendTo = new QPushButton(this);
    btn_Pic_Cancel = new QPushButton(this);
    btn_Pic_Cancel->setObjectName(u"Button6"_s);
    buttons->addWidget(btn_Pic_SaveTo);
    buttons->addWidget(btn_Pic_CopyToClipboard);
    buttons->addStretch(1);
    buttons->addWidget(btn_Pic_SendTo);
    buttons->addWidget(btn_Pic_Cancel);
    column->addLayout(buttons);
    // The connections come last because the lambdas use Img_Pic_Preview and Edt_Pic_Path, which
    // must already exist.
    ConnectButtons();
}

void TPicturePage::ConnectButtons()
{
    connect(btn_Pic_SendTo, &QPushButton::clicked, this, &TPicturePage::PictureSendClick);
    connect(btn_Pic_Cancel, &QPushButton::clicked, this, &TPicturePage::PictureCancelClick);
    connect(btn_Pic_SaveTo, &QPushButton::clicked, this, &TPicturePage::SaveToFile);
    connect(btn_Pic_CopyToClipboard, &QPushButton::clicked, this, [this] {
        // An empty preview leaves the clipboard untouched.
        if (!Img_Pic_Preview->Picture().isNull())
            QGuiApplication::clipboard()->setPixmap(Img_Pic_Preview->Picture());
    });
    connect(btn_Pic_Browse, &QPushButton::clicked, this, [this] {
        const QString file = Ui().OpenFileName(
            QString(), QString(), u"(*.bmp,*.jpg,*.gif,*.png) (*.bmp *.jpg *.gif *.png)"_s);
        // A cancelled dialog returns an empty name and changes nothing. Otherwise the path, the
        // preview and PictureFile are updated together, so Send uploads the picture being shown.
        if (file.isEmpty())
            return;
        Edt_Pic_Path->setText(file);
        Img_Pic_Preview->SetPicture(QPixmap(file));
        PictureFile = file;
    });
}

void TPicturePage::SaveToFile()
{
    // Nothing is asked for when there is no picture.
    if (Img_Pic_Preview->Picture().isNull())
        return;
    QString file = Ui().SaveFileName(Text(ct::SaveToFileHint), QString(), u"*.jpg"_s);
    if (file.isEmpty())
        return;
    // Only a missing suffix gets ".jpg": "shot" becomes "shot.jpg", and "shot.png" keeps its name.
    // Both are written as JPG, because the format is passed explicitly.
    if (QFileInfo(file).suffix().isEmpty())
        file += u".jpg"_s;
    if (!Img_Pic_Preview->Picture().save(file, "JPG"))
        Ui().ShowNotice(Text(ct::CaptureNotWritten) + file);
}

// Every caption is read again from Text, so calling this after a language change retitles the
// page. The save and clipboard buttons use the same text for caption and tooltip.
void TPicturePage::SetCaptions()
{
    Share->SetCaptions();
    btn_Pic_SendTo->setText(Text(ct::Send));
    btn_Pic_Cancel->setText(Text(ct::Cancel));
    btn_Pic_SaveTo->setText(Text(ct::SaveToFileHint));
    btn_Pic_SaveTo->setToolTip(Text(ct::SaveToFileHint));
    btn_Pic_CopyToClipboard->setText(Text(ct::ClipboardHint));
    btn_Pic_CopyToClipboard->setToolTip(Text(ct::ClipboardHint));
    Edt_Pic_Path->setPlaceholderText(Text(ct::Path));
}

void TPicturePage::FocusFirstField()
{
    // Focus goes to the recipients field, because the picture has already been chosen.
    Share->SendTo->setFocus(Qt::OtherFocusReason);
}

void TPicturePage::SaveFromKeyboard()
{
    // The keyboard shortcut goes through the same guards as the send button, including the
    // m_uploading check.
    PictureSendClick();
}

// The preview pixmap and the file to upload arrive separately, and only the file is uploaded. The
// path field is cleared because this picture did not come from browsing.
void TPicturePage::ShowPicture(const QPixmap &picture, const QString &file)
{
    Img_Pic_Preview->SetPicture(picture);
    PictureFile = file;
    Edt_Pic_Path->clear();
}

// Unlike ShowPicture, this also empties the recipients.
void TPicturePage::ClearPicture()
{
    Img_Pic_Preview->SetPicture(QPixmap());
    Edt_Pic_Path->clear();
    Share->SendTo->clear();
    PictureFile.clear();
}

void TPicturePage::PictureCancelClick()
{
    ClearPicture();
    emit CloseRequested();
}

void TPicturePage::PictureSendClick()
{
    // The flag matters because SaveFromKeyboard reaches here even while the disabled button cannot
    // be clicked.
    if (m_uploading)
        return;
    if (PictureFile.isEmpty()) {
        Notice(ct::PictureEmpty);
        return;
    }
    if (!QFileInfo::exists(PictureFile)) {
        Ui().ShowNotice(Text(ct::PictureMissing) + PictureFile);
        return;
    }
    // The recipient text is checked before any upload starts; if it is rejected, nothing is sent.
    if (!RecipientsAccepted(Share->SendTo->text()))
        return;
    TUploadSettings settings;
    settings.UploadUrl = Service().ImageUploadUrl;
    settings.TimeoutMs = UploadTimeoutMs;
    // A missing session or worker leaves the session key or proxy at their defaults in
    // TUploadSettings.
    if (Context.Session)
        settings.SessionKey = Context.Session->UploadKey;
    if (Context.Worker) {
        const TProxyInfo proxy = Context.Worker->Proxy.Get();
        settings.Proxy = UploadProxy(
            proxy.ProxyType, proxy.Address, proxy.Port, proxy.User, proxy.PasswordText);
    }
    // The flag and the disabled button are set before the upload starts. The callback resets both
    // first, whatever the result.
    m_uploading = true;
    btn_Pic_SendTo->setEnabled(false);
    UploadPicture(
        PictureFile, Context.Self.Jid, settings, this, [this](bool ok, const QString &address) {
            m_uploading = false;
            btn_Pic_SendTo->setEnabled(true);
            if (!ok) {
                // The picture and the recipients stay for another try.
                Notice(ct::UploadFailed);
                return;
            }
            // The recipients are read again when the upload finishes, because the user may have
            // emptied the field meanwhile. In that case the picture stays for another try.
            if (Share->SendTo->text().trimmed().isEmpty()) {
                Notice(ct::NoRecipient);
                return;
            }
            // The address goes to the recipients in the field at this moment, then the page is
            // cleared and closed.
            Actions.SendPictureAddress(address, Share->SendTo->text());
            ClearPicture();
            emit CloseRequested();
        });
}

} // namespace pintaro
