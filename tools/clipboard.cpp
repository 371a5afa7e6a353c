// clockr-clipboard.exe: the Windows clipboard for scripts/test-parity, set and
// read through Windows itself. Under Wine that is its server, which holds what
// korvo-clockr.exe copies as soon as its copy returns and after it has ended;
// the X selection that Wine offers other programs follows only later. One
// command a line on stdin, one answer a line on stdout:
//   set TEXT   the clipboard holds TEXT; "ok"
//   get FILE   its text goes to FILE, CR LF as LF (as Wine hands it to X
//              programs); "ok", or "none" when it holds no text
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What this program last put there, and the clipboard's sequence number then:
// while that has not moved, a get answers without opening the clipboard, which
// would make the program's own copy fail if it came at that moment.
std::string last_set;
DWORD last_set_sequence = 0;

// Another program may hold the clipboard open for a moment.
bool open_clipboard(HWND owner) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (OpenClipboard(owner)) return true;
        Sleep(10);
    }
    return false;
}

bool set_text(HWND owner, const std::string& text) {
    if (!open_clipboard(owner)) return false;
    bool done = false;
    if (EmptyClipboard()) {
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
            std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
            GlobalUnlock(memory);
            done = SetClipboardData(CF_TEXT, memory) != nullptr;
            if (!done) GlobalFree(memory);
        }
    }
    CloseClipboard();
    if (done) {
        last_set = text;
        last_set_sequence = GetClipboardSequenceNumber();
    }
    return done;
}

bool write_file(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

const char* get_text(HWND owner, const std::string& path) {
    if (last_set_sequence != 0 && GetClipboardSequenceNumber() == last_set_sequence)
        return write_file(path, last_set) ? "ok" : "failed";
    if (!open_clipboard(owner)) return "failed";
    const char* answer = "none";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        std::string text;
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            for (const char* c = bytes; *c; ++c)
                if (!(c[0] == '\r' && c[1] == '\n')) text += *c;
            GlobalUnlock(data);
        }
        answer = write_file(path, text) ? "ok" : "failed";
    }
    CloseClipboard();
    return answer;
}

}  // namespace

int main() {
    // EmptyClipboard gives the clipboard to the window that opened it, and
    // SetClipboardData fails for no window at all.
    const HWND owner =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!owner) return 1;
    char line[4096];
    while (std::fgets(line, sizeof line, stdin)) {
        std::string command(line);
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
        const char* answer = "unknown command";
        if (command.rfind("set ", 0) == 0)
            answer = set_text(owner, command.substr(4)) ? "ok" : "failed";
        else if (command.rfind("get ", 0) == 0)
            answer = get_text(owner, command.substr(4));
        std::printf("%s\n", answer);
        std::fflush(stdout);
    }
    DestroyWindow(owner);
    return 0;
}
