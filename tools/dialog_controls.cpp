// clockr-dialog-controls: prints the controls of the main dialog's template as
// korvo-clockr has it built in (windres compiles it from dialog/clockr.rc, for
// the Windows build too), one a line: the id, then x, y, width and height in
// dialog units. scripts/test-parity clicks on the controls by these rectangles.
#include <cstdio>

#include "dialog/resource.h"
#include "win32qt/resources.h"

int main(int argc, char**) {
    if (argc != 1) {
        std::fputs("usage: clockr-dialog-controls\n", stderr);
        return 2;
    }
    win32qt::DialogTemplate dialog;
    if (!win32qt::find_dialog_template(MAKEINTRESOURCEA(IDD_MAIN), dialog)) {
        std::fputs("clockr-dialog-controls: no main dialog template built in\n", stderr);
        return 1;
    }
    for (const win32qt::ControlTemplate& c : dialog.controls)
        std::printf("%d %d %d %d %d\n", c.id, c.x, c.y, c.cx, c.cy);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
