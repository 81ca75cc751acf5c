#pragma once

// Connects the main window to the windows of this layer: its notices and
// update offers become Tfrm_Message windows, its login windows Tfrm_Login.

namespace pintaro {

void InstallAppWindows();

} // namespace pintaro
