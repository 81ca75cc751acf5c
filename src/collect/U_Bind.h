#pragma once

// Binding a mobile phone number to the account: the number, then the
// four-letter code the user sends by SMS; or the bound number with the
// button that cancels the binding.

#include "session/SessionTexts.h"

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace pintaro {

class TAppContext;
struct TIqReply;

class Tfrm_Bind : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Bind(TAppContext &context, QWidget *parent = nullptr);

    bool IsBound = false;
    QStackedWidget *Pages = nullptr;
    QWidget *One = nullptr, *Two = nullptr, *Three = nullptr;
    QLineEdit *edt_Number = nullptr, *edt_Code = nullptr, *edt_OldNumber = nullptr;
    QPushButton *btn_Bind = nullptr, *btn_Cancel = nullptr;

    void btn_BindClick();
    void btn_CancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The three pages: the number to bind, the code to send, the bound number.
    void BuildNumberPage();
    void BuildCodePage();
    void BuildBoundPage();
    bool English() const;
    QString Gap() const;
    void Replied(const TIqReply &reply);
    QString Text(const TBiText &text) const;
    TAppContext &m_context;
};

} // namespace pintaro
