// clockr-click BUTTON [COUNT]: clicks BUTTON where the pointer is, COUNT
// times, 80 ms apart (a double click). scripts/test-parity clicks with it
// because each press reaches the server together with its release: a program
// that is slow to be scheduled still sees both at once, where a gap between
// them (an xdotool click has one) could outlast a scroll bar's auto-repeat
// delay and scroll it by many lines.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

bool parse(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
    long button = 0;
    long count = 1;
    if (argc < 2 || argc > 3 || !parse(argv[1], 1, 9, button) || (argc > 2 && !parse(argv[2], 1, 9, count))) {
        std::fputs("usage: clockr-click BUTTON(1-9) [COUNT(1-9)]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("clockr-click: cannot open the display\n", stderr);
        return 1;
    }
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fputs("clockr-click: the display has no XTEST extension\n", stderr);
        XCloseDisplay(display);
        return 1;
    }
    const timespec gap{0, 80 * 1000000};
    for (long i = 0; i < count; ++i) {
        if (i > 0) nanosleep(&gap, nullptr);
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return 0;
}
