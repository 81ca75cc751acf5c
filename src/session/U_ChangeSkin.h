#pragma once

// The skin dialog: three looks of the floating window with their previews;
// the choice is applied at once and kept in the setting "Skins".

#include "session/SessionTexts.h"

#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace pintaro {

class Tfrm_Main;

inline constexpr TBiText ChangeSkinTitle { u"换肤", u"ChangeSkin" };

// The floating window's look for a skin, as the dialog previews it.
QPixmap SkinPreviewPicture(int skin, int languageType, qreal ratio);

class Tfrm_ChangeSkin : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_ChangeSkin(Tfrm_Main &main);

    QLabel *lbl_Head;
    QRadioButton *rb_Skin1;
    QRadioButton *rb_Skin2;
    QRadioButton *rb_Skin3;
    QLabel *img_Skin1;
    QLabel *img_Skin2;
    QLabel *img_Skin3;
    QPushButton *btn_Ok;
    QPushButton *btn_Close;

    // Checks the radio button of the stored skin.
    void FillControls();
    void btn_OkClick();
    // N_ChangeSkin: shows the dialog modally.
    void ShowModal();

private:
    Tfrm_Main &m_main;
};

} // namespace pintaro
