#pragma once

// The session's own small windows as commands of the hub: the quick launch
// panel, the settings and skin dialogs, and showing the floating window.

namespace pintaro {

class TAppContext;
class Tfrm_Main;

void InstallSessionWindows(TAppContext &context, Tfrm_Main &main);

} // namespace pintaro
