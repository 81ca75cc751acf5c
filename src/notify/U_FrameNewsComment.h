#pragma once

// One comment in the news comment window: who wrote it and when on a strip
// across the top, the text below in a read-only box of its own.

#include "notify/NewsCommentHistory.h"

#include <QtWidgets/QWidget>

class QLabel;
class QPlainTextEdit;

namespace pintaro {

class TRowLink;

class TFrame_NewsComment : public QWidget
{
    Q_OBJECT
public:
    // shownName: the sender as the friend list names him.
    TFrame_NewsComment(const QString &name, const TCommentRow &comment, const QString &shownName,
        QWidget *parent = nullptr);

    QString SenderJid;
    QString Content;
    QString TimeText; // as shown

    TRowLink *lbl_JId;
    QLabel *lbl_TimeStamp;
    QPlainTextEdit *Memo_Content;

signals:
    void SenderClicked(const QString &jid);
};

} // namespace pintaro
