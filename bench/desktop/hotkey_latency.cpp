// From a hotkey press to the window it opens, as the X server sees it.
//
//   hotkey_latency [--role ROLE] [--rounds N]
//
// On the display of DISPLAY, with the program running: presses Alt+F2
// through the XTest extension (a real key event, which the program's key
// grab receives), then waits, driven by the server's map events, until a
// viewable window with the window role ROLE (default "Tfrm_Collected", the
// collect dialog) exists; closes it with Escape and starts again. Prints
// every round in milliseconds, then the first round (the window is created)
// and the median of the others (the window is shown again).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/select.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int IgnoreErrors(Display *, XErrorEvent *)
{
    return 0; // windows vanish while the tree is walked
}

std::string RoleOf(Display *display, Window window)
{
    XTextProperty text;
    if (!XGetTextProperty(display, window, &text, XInternAtom(display, "WM_WINDOW_ROLE", False)))
        return {};
    std::string role(reinterpret_cast<const char *>(text.value), text.nitems);
    XFree(text.value);
    return role;
}

// Whether a viewable window with the role is below this window; every
// window met is watched for the maps of its children.
bool FindViewable(Display *display, Window window, const std::string &role)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XSelectInput(display, children[i], SubstructureNotifyMask);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes)
            && attributes.map_state == IsViewable && RoleOf(display, children[i]) == role)
            found = true;
        else
            found = FindViewable(display, children[i], role);
    }
    if (children)
        XFree(children);
    return found;
}

void PressChord(Display *display, KeySym modifier, KeySym key)
{
    const KeyCode mod = modifier ? XKeysymToKeycode(display, modifier) : 0;
    const KeyCode code = XKeysymToKeycode(display, key);
    if (mod)
        XTestFakeKeyEvent(display, mod, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (mod)
        XTestFakeKeyEvent(display, mod, False, CurrentTime);
    XFlush(display);
}

// Waits for the window to be viewable (or gone), re-checking on every event
// of the server; false after the time limit.
bool WaitFor(Display *display, const std::string &role, bool viewable, int limitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    const int fd = ConnectionNumber(display);
    while (Clock::now() < deadline) {
        if (FindViewable(display, DefaultRootWindow(display), role) == viewable)
            return true;
        while (XPending(display) == 0) {
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval wait { 0, 20000 };
            if (select(fd + 1, &read, nullptr, nullptr, &wait) <= 0)
                break;
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::string role = "Tfrm_Collected";
    int rounds = 11;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--role") == 0)
            role = argv[i + 1];
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    Display *display = XOpenDisplay(nullptr);
    int event, error, major, minor;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "hotkey_latency: no display with the XTest extension\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        if (!WaitFor(display, role, false, 3000)) {
            std::fprintf(stderr, "hotkey_latency: the window stays open\n");
            return 1;
        }
        const auto pressed = Clock::now();
        PressChord(display, XK_Alt_L, XK_F2);
        if (!WaitFor(display, role, true, 5000)) {
            std::fprintf(
                stderr, "hotkey_latency: no window \"%s\" after the hotkey\n", role.c_str());
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        times.push_back(ms);
        std::printf("round %d: %.1f ms\n", round + 1, ms);
        std::fflush(stdout);
        PressChord(display, 0, XK_Escape);
        // Let the program settle before the next press.
        WaitFor(display, role, false, 3000);
        XSync(display, False);
        timeval pause { 0, 300000 };
        select(0, nullptr, nullptr, nullptr, &pause);
    }
    std::printf("first (window created): %.1f ms\n", times.front());
    if (times.size() > 1) {
        std::vector<double> rest(times.begin() + 1, times.end());
        std::sort(rest.begin(), rest.end());
        std::printf("median of %zu more (window shown again): %.1f ms, max %.1f ms\n", rest.size(),
            rest[rest.size() / 2], rest.back());
    }
    XCloseDisplay(display);
    return 0;
}
