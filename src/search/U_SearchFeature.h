#pragma once

// The search feature: the account's index, kept filled from the service
// and from what the user saves, and the search window, opened by the
// search command (tray menu, floating window's menu, hotkey).

namespace pintaro {

class TAppContext;
class TSearchWindow;

void InstallSearch(TAppContext &context);

// The search window of the context, made on first use; null before
// InstallSearch.
TSearchWindow *SearchWindow(TAppContext &context);

} // namespace pintaro
