#pragma once

#include <functional>
#include <memory>

namespace pintaro {

class ScreenGrabber;
class TAppContext;
class Tfrm_Capture;
class Tfrm_Collected;

// Registers the collect dialog (windows::CollectDialog), its commands
// (commands::CollectBookmark, CollectNote, CollectRecommend, CollectReminder,
// Capture) and its part of the session events.
void InstallCollect(TAppContext &context);

// The capture command once a way to the desktop's picture is chosen: asks
// the grabber, then, from the event loop, shows the capture tool on the
// picture (runTool, the modal run, unless a test replaces it) and hands its
// file to the dialog.
// A picture that cannot be had ends with a notice saying why; a request
// the user cancelled on the desktop ends quietly.
void CaptureWith(TAppContext &context, Tfrm_Collected &dialog,
    std::shared_ptr<ScreenGrabber> grabber, std::function<int(Tfrm_Capture &)> runTool = {});

} // namespace pintaro
