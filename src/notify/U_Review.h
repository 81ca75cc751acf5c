#pragma once

// A message someone left for the user on the service, with a box to answer
// it. One window per message; it frees itself when closed.

#include "platform/WindowMessages.h"

#include <QtWidgets/QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pintaro {

class TAppContext;

class Tfrm_Review : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    explicit Tfrm_Review(TAppContext &context);

    void Receive(const QString &stanza);
    void Answer();

    QLabel *lbl_Id;
    QPlainTextEdit *Mmo_Content;
    QLabel *Label1;
    QPlainTextEdit *Mmo_SendContent;
    QPushButton *btn_SendContent;
    QPushButton *Button1;
    QString lbl_destJid;
    QString lbl_reviewId;

protected:
    void HandleMessage(const WindowMessage &) override { }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TAppContext &m_context;
};

} // namespace pintaro
