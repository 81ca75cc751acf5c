#pragma once

// One page of the collect dialog. A page owns its fields and does its own
// checks and saves; what spans the pages (which one shows, the friend list
// being open, the window itself) is the dialog's, which a page reaches
// only through its signals.

#include "foundation/BiText.h"

#include <QtWidgets/QWidget>

class QLabel;

namespace pintaro {

class TAppContext;
class TCollectActions;
class TShareBlock;

class TCollectPage : public QWidget
{
    Q_OBJECT
public:
    TCollectPage(TAppContext &context, TCollectActions &actions, QWidget *parent);

    // The page's recipients with their friend list; none on some pages.
    TShareBlock *Share = nullptr;

    virtual void SetCaptions() = 0;
    // The field where the user goes on when the page comes up.
    virtual void FocusFirstField() = 0;
    // Ctrl+Enter: the page's save.
    virtual void SaveFromKeyboard() = 0;
    // The user (or an opener) brought the page up; the friend list opens
    // if it was open on the page before.
    virtual void Entered(bool friendsShown);

signals:
    // Done: the dialog goes.
    void CloseRequested();
    // The service said the item exists: the dialog comes back on this page
    // with what was typed.
    void ReopenRequested(const QStringList &fields, bool isPublic);

protected:
    QString Text(const TBiText &text) const;
    void Notice(const TBiText &text) const;
    // False, after a notice naming them, when an entry of the recipients
    // text reaches no friend.
    bool RecipientsAccepted(const QString &recipients) const;
    QLabel *Caption(const QString &name);

    TAppContext &Context;
    TCollectActions &Actions;
};

} // namespace pintaro
