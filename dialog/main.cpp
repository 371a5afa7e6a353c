// korvo-clockr: the dialog program. The modal dialog is its only loop; the
// command line only says where it starts, or asks for the help or the version.
#include <string>
#include <vector>

#include "dialog/command_line.h"
#include "dialog/main_dialog.h"
#include "dialog/resource.h"

#include "filesys/positional_file.h"
#include "listing/programs.h"

#ifdef _WIN32
#include <shellapi.h>
#else
#include <cerrno>
#include <cstdio>

#include <unistd.h>
#endif

namespace {

constexpr const char* caption = CLOCKR_CAPTION;

enum class Stream { Out, Err };

#ifdef _WIN32

std::wstring wide(const std::string& utf8) {
    std::wstring text(utf8.size(), L'\0');  // never more UTF-16 units than UTF-8 bytes
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                                      static_cast<int>(text.size()));
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

std::string narrow(const wchar_t* text, UINT code_page) {
    const int n = WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(code_page, 0, text, -1, bytes.data(), n, nullptr, nullptr);
    bytes.pop_back();  // the NUL
    return bytes;
}

// As the user typed them or Explorer passed them (a dropped folder is the
// first), as UTF-8: the ANSI argv would lose names outside the code page.
std::vector<std::string> program_arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) args.push_back(narrow(argv[i], CP_UTF8));
        LocalFree(argv);
    }
    return args;
}

bool enter_folder(const std::string& folder, std::string& reason) {
    if (SetCurrentDirectoryW(wide(folder).c_str())) return true;
    char text[512];
    system_error_text(SystemError{static_cast<std::uint32_t>(GetLastError())}, text, sizeof text - 1,
                      TextCoding::utf8);
    reason = text;
    return false;
}

bool usable(HANDLE handle) {
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Lines end in CR LF; a console gets the characters, a file or pipe the
// ANSI bytes, as korvo-clockr-cli writes them.
void write_to(HANDLE handle, const std::string& utf8) {
    std::string text;
    for (const char c : utf8) {
        if (c == '\n') text += '\r';
        text += c;
    }
    const std::wstring characters = wide(text);
    DWORD done = 0;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, characters.data(), static_cast<DWORD>(characters.size()), &done, nullptr);
    } else {
        const std::string bytes = narrow(characters.c_str(), CP_ACP);
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    }
}

// A GUI program has no console of its own. The text goes to the standard
// handle where one was given (redirected, or Wine's terminal), else to the
// console of the program that started this one (a Command Prompt), else,
// started from Explorer, into a message box.
void tell(Stream stream, const std::string& text) {
    const HANDLE handle = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (usable(handle)) return write_to(handle, text);
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            // The prompt came back when the program started: begin below it.
            write_to(console, "\n" + text);
            CloseHandle(console);
            FreeConsole();
            return;
        }
        FreeConsole();
    }
    MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(),
                MB_OK | (stream == Stream::Out ? MB_ICONINFORMATION : MB_ICONERROR));
}

// Windows always has a display: the box, and the standard error too where there is one.
void tell_folder_failure(const std::string& line) {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (usable(handle)) write_to(handle, "korvo-clockr: " + line + "\n");
    MessageBoxW(nullptr, wide(line).c_str(), wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

#else

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

bool enter_folder(const std::string& folder, std::string& reason) {
    if (chdir(folder.c_str()) == 0) return true;
    char text[256];
    system_error_text(SystemError{static_cast<std::uint32_t>(errno)}, text, sizeof text - 1);
    reason = text;
    return false;
}

void tell(Stream stream, const std::string& text) {
    std::fputs(text.c_str(), stream == Stream::Out ? stdout : stderr);
    std::fflush(stream == Stream::Out ? stdout : stderr);
}

// Standard error always (a terminal, or the session's log when started from
// a menu), and a message box where there is a display to show it on.
void tell_folder_failure(const std::string& line) {
    tell(Stream::Err, "korvo-clockr: " + line + "\n");
    if (!win32qt::display_named()) return;
    win32qt::set_no_display_status(2);  // a display named but not there: still this failure
    MessageBoxA(nullptr, line.c_str(), caption, MB_OK | MB_ICONERROR);
}

#endif

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    win32qt::set_no_display_advice(no_display_advice());
#endif
    const StartRequest request = read_command_line(program_arguments(argc, argv));
    switch (request.kind) {
        case StartRequest::Kind::Help: tell(Stream::Out, help_text()); return 0;
        case StartRequest::Kind::Version: tell(Stream::Out, version_text(CLOCKR_VERSION)); return 0;
        case StartRequest::Kind::UsageError:
            tell(Stream::Err, std::string(dialog_program) + ": " + request.message + "\n" + dialog_program +
                                  ": run with --help for more information\n");
            return 2;
        case StartRequest::Kind::Dialog: break;
    }
    std::string reason;
    if (request.folder && !enter_folder(*request.folder, reason)) {
        tell_folder_failure(folder_failure_text(*request.folder, reason.c_str()));
        return 2;
    }
    InitCommonControls();
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_MAIN), nullptr, main_dialog_proc, 0);
    return 0;
}
