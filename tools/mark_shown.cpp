// clockr-mark-shown WINDOW...: marks each X window as shown (its WM_STATE
// Normal), as a window manager does once it has mapped a window.
// scripts/test-parity runs Wine on a display with no window manager; Wine
// waits up to 2 s for that mark before it hides a window, so without it
// every case would end 2 s late.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: clockr-mark-shown WINDOW...\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("clockr-mark-shown: cannot open the display\n", stderr);
        return 1;
    }
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    const long normal[2] = {1, None};  // NormalState, no icon window
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long window = std::strtoul(argv[i], &end, 0);
        if (*argv[i] == '\0' || *end != '\0') {
            std::fprintf(stderr, "clockr-mark-shown: %s is not a window id\n", argv[i]);
            XCloseDisplay(display);
            return 2;
        }
        XChangeProperty(display, window, wm_state, wm_state, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(normal), 2);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
