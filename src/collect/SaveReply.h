#pragma once

// What the reply to a save (an item, a note, a reminder) says.

#include "session/Request.h"

#include <QString>

namespace pintaro {

enum class SaveOutcome {
    Saved,
    AlreadyExists,
    Other, // an error that is not reported to the user
};

// "result": saved. An error whose text reads "have exists." in any letter
// case: already there. With anyErrorMeansExists (recommendations and their
// comments) every error counts as already there.
SaveOutcome SaveReplyOutcome(const TIqReply &reply, bool anyErrorMeansExists = false);

// The timestamp the service gave the saved thing: the reply's iq
// "timestamp" attribute; empty when it has none.
QString SavedTimestamp(const TIqReply &reply);

} // namespace pintaro
