/*
 * Gives the collect pages their shared helpers. It covers texts in the current language, notices,
 * a caption label and the check that every recipient is on the roster.
 */
#include "collect/U_CollectPage.h"

#include "collect/CollectChecks.h"
#include "collect/CollectTexts.h"
#include "collect/U_ShareBlock.h"
#include "session/AppContext.h"
#include "session/Roster.h"
#include "session/UiServices.h"

#include <QtWidgets/QLabel>

namespace pintaro {

using namespace Qt::StringLiterals;

TCollectPage::TCollectPage(TAppContext &context, TCollectActions &actions, QWidget *parent)
    : QWidget(parent)
    , Context(context)
    , Actions(actions)
{
}

void TCollectPage::Entered(bool friendsShown)
{
    // A page without a share block ignores the friend-list state.
    if (Share)
        Share->SetFriendListShown(friendsShown);
}

QString TCollectPage::Text(const TBiText &text) const
{
    return Context.Text(text);
}

void TCollectPage::Notice(const TBiText &text) const
{
    Ui().ShowNotice(Text(text));
}

bool TCollectPage::RecipientsAccepted(const QString &recipients) const
{
    // Without a session there is no roster to check against, so every recipient passes.
    if (!Context.Session)
        return true;
    const TRosterList &roster = Context.Session->Roster;
    // A JID matches as typed or in lower case: "Ann@host" passes when the roster holds "ann@host".
    const QStringList strangers = RecipientsNotFriends(recipients, [&roster](const QString &jid) {
        return roster.FindByJid(jid) || roster.FindByJid(jid.toLower());
    });
    if (strangers.isEmpty())
        return true;
    // The names in the notice are joined with the separator of the current language.
    const QString separator = Context.Language.Type == LanguageEnglish ? u", "_s : u"、"_s;
    Ui().ShowNotice(Text(collecttext::NotFriends) + strangers.join(separator));
    return false;
}

QLabel *TCollectPage::Caption(const QString &name)
{
    auto *label = new QLabel(this);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace pintaro
