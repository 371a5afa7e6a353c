/*
 * Goes from a FILE to its descriptor and asks the C runtime or the system about it. The width is
 * asked only of a terminal, so a pipe or a plain file gives 0.
 */
#include "filesys/console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

bool is_terminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

std::size_t terminal_columns(std::FILE* stream) {
    if (!is_terminal(stream)) return 0;
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    // Both edges of the window are inclusive: Left 0 and Right 119 make 120 columns.
    if (GetConsoleScreenBufferInfo(handle, &info))
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
    winsize size{};
    // A terminal may answer with 0 columns, which counts as unknown.
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return 0;
}

void write_bytes_as_they_are(std::FILE* stream) {
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

bool local_fields(std::int64_t seconds, std::tm& fields) {
    const auto t = static_cast<std::time_t>(seconds);
#ifdef _WIN32
    return localtime_s(&fields, &t) == 0;
#else
    return localtime_r(&t, &fields) != nullptr;
#endif
}
