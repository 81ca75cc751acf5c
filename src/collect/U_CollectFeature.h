#pragma once

namespace pintaro {

class TAppContext;

// Registers the collect dialog (windows::CollectDialog), its commands
// (commands::CollectBookmark, CollectNote, CollectRecommend, CollectReminder,
// Capture) and its part of the session events.
void InstallCollect(TAppContext &context);

} // namespace pintaro
