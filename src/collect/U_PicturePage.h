#pragma once

// The page that sends a captured picture to friends: it goes to the image
// store, and its address to the recipients. The picture can also be saved
// to a file or put on the clipboard.

#include "collect/U_CollectPage.h"

class QLineEdit;
class QPixmap;
class QPushButton;

namespace pintaro {

class TPictureArea;

class TPicturePage : public TCollectPage
{
    Q_OBJECT
public:
    TPicturePage(TAppContext &context, TCollectActions &actions, QWidget *parent);

    TPictureArea *Img_Pic_Preview = nullptr;
    QLineEdit *Edt_Pic_Path = nullptr;
    QPushButton *btn_Pic_SendTo = nullptr;
    QPushButton *btn_Pic_Cancel = nullptr; // "Button6"
    QPushButton *btn_Pic_SaveTo = nullptr, *btn_Pic_CopyToClipboard = nullptr,
                *btn_Pic_Browse = nullptr;
    QString PictureFile;
    // How long the upload may wait for the image store.
    int UploadTimeoutMs = 60000;

    void SetCaptions() override;
    void FocusFirstField() override;
    void SaveFromKeyboard() override;
    // The picture read from that file, to be sent.
    void ShowPicture(const QPixmap &picture, const QString &file);
    void PictureSendClick();
    void PictureCancelClick();

private:
    void ConnectButtons();
    void SaveToFile();
    void ClearPicture();

    bool m_uploading = false;
};

} // namespace pintaro
