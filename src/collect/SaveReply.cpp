/*
 * Reads a save reply into one of three outcomes, and reads the timestamp the service stamped on
 * it.
 */
#include "collect/SaveReply.h"

#include "foundation/StanzaText.h"
#include "session/Outbox.h"

namespace pintaro {

SaveOutcome SaveReplyOutcome(const TIqReply &reply, bool anyErrorMeansExists)
{
    if (reply.Ok())
        return SaveOutcome::Saved;
    // A reply that is neither a result nor an error counts as Other, even when anyErrorMeansExists
    // is set.
    if (!reply.Failed())
        return SaveOutcome::Other;
    if (anyErrorMeansExists || ReplySaysExists(reply.Text))
        return SaveOutcome::AlreadyExists;
    return SaveOutcome::Other;
}

QString SavedTimestamp(const TIqReply &reply)
{
    return AttributeIn(reply.Text, u"iq", u"timestamp");
}

} // namespace pintaro
