#include "collect/SaveReply.h"

#include "foundation/StanzaText.h"

namespace pintaro {

SaveOutcome SaveReplyOutcome(const TIqReply &reply, bool anyErrorMeansExists)
{
    if (reply.Ok())
        return SaveOutcome::Saved;
    if (!reply.Failed())
        return SaveOutcome::Other;
    if (anyErrorMeansExists || ChildTextIn(reply.Text, u"error").toLower() == u"have exists.")
        return SaveOutcome::AlreadyExists;
    return SaveOutcome::Other;
}

QString SavedTimestamp(const TIqReply &reply)
{
    return AttributeIn(reply.Text, u"iq", u"timestamp");
}

} // namespace pintaro
