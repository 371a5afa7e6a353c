// Opens a stat.txt report in the current folder, writes enough rows for the
// first write to reach the file, and dies as a killed process does, with no
// chance to clean up.
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

#include "listing/text_report.h"

#ifdef _WIN32
constexpr UINT killed_status = 9;  // as the test expects
#endif

int main() {
    TextReport report;
    ListRow row{};
    row.internal = 1;  // "internal 1   s   0:27.47"
    row.finished = true;
    row.time = 2747;
    for (int i = 0; i < 300; ++i) {
        std::snprintf(row.rec_file, sizeof row.rec_file, "%d.rec", i);
        report.add_row(i, row);
    }
    // Proof for the test that it got this far.
    std::fputs("rows written\n", stdout);
    std::fflush(stdout);
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), killed_status);
#else
    std::raise(SIGKILL);
#endif
    return 1;  // not reached
}
