// The calls the program makes, over the table of live window handles: a
// handle is looked up before use, so a stale or made-up one does nothing.
#include <QApplication>
#include <QWidget>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "win32qt/dialog_manager.h"
#include "win32qt/resources.h"
#include "win32qt/win32_qt.h"
#include "win32qt/window.h"

namespace win32qt {
namespace {

// Holds addresses only, so a handle can be tested without reading the memory it points to.
std::unordered_set<const Window*>& live_windows() {
    static std::unordered_set<const Window*> windows;
    return windows;
}

int no_display_status = 1;
const char* no_display_advice = nullptr;

void no_display() {
    std::fprintf(stderr, "%s: the dialog needs a display (X11 or Wayland) and none is available%s%s\n",
                 program_invocation_short_name, no_display_advice ? "; " : "",
                 no_display_advice ? no_display_advice : "");
    // _exit runs no exit handlers and flushes no stdio buffers, so the message is pushed out by
    // hand first.
    std::fflush(stderr);
    _exit(no_display_status);
}

// While Qt starts, a platform that cannot open is fatal to it; we end with
// the one line above instead, and keep its other start-up chatter back.
void start_up_messages(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) no_display();
}

// Only its address matters: a non-null value for the handle of the program's own module.
char module_tag;

}  // namespace

void add_window(const Window* window) { live_windows().insert(window); }
void remove_window(const Window* window) { live_windows().erase(window); }
// The pointer is compared and not dereferenced until it is found, so a handle to a destroyed
// window gives nullptr.
Window* checked(HWND window) { return live_windows().count(window) ? window : nullptr; }

bool display_named() {
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as not set.
        return v && *v;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

void set_no_display_status(int status) { no_display_status = status; }
// Keeps the pointer and not a copy, so the text must stay valid until the process ends.
void set_no_display_advice(const char* advice) { no_display_advice = advice; }

bool ensure_application() {
    if (QApplication::instance()) return true;
    // no_display ends the process, so the lines below run only when some display is named.
    if (!display_named()) no_display();
    // QApplication keeps references to argc and argv for its whole life, so both are static.
    static int argc = 1;
    static char* argv[] = {program_invocation_name, nullptr};
    const QtMessageHandler previous = qInstallMessageHandler(start_up_messages);
    new QApplication(argc, argv);  // lives as long as the process
    // The handler is needed only while the constructor runs; afterwards Qt messages go where they
    // went before.
    qInstallMessageHandler(previous);
    return true;
}

QWidget* widget_of(HWND window) {
    Window* w = checked(window);
    return w ? w->widget : nullptr;
}

BaseUnits dialog_base_units(HWND dialog) {
    Window* w = checked(dialog);
    return w && w->kind == Kind::Dialog ? w->dialog->base_units() : BaseUnits{0, 0};
}

}  // namespace win32qt

using win32qt::checked;
using win32qt::Kind;
using win32qt::Window;

void InitCommonControls() { win32qt::ensure_application(); }

HMODULE GetModuleHandleA(LPCSTR module_name) {
    // Only the program itself, asked for with a null name, has a module handle here.
    return module_name ? nullptr : reinterpret_cast<HMODULE>(&win32qt::module_tag);
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR resource, HWND owner, DLGPROC procedure, LPARAM init_param) {
    // The application must exist before DialogWindow, which is a widget, is built.
    if (!procedure || !win32qt::ensure_application()) return -1;
    win32qt::DialogTemplate t;
    if (!win32qt::find_dialog_template(resource, t)) return -1;
    Window* parent = checked(owner);
    // An owner that is not a live window is treated as none, and the dialog opens without a
    // parent.
    win32qt::DialogWindow dialog(t, parent ? parent->widget : nullptr, procedure, init_param);
    return dialog.run();
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    Window* w = checked(dialog);
    if (!w || w->kind != Kind::Dialog) return FALSE;
    w->dialog->end(result);
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* w = checked(dialog);
    return w && w->kind == Kind::Dialog ? w->dialog->item(id) : nullptr;
}

int GetWindowTextA(HWND window, LPSTR text, int room) {
    Window* w = checked(window);
    if (!text || room <= 0) return 0;
    // Ends the buffer before the handle is tested, so a dead handle leaves an empty string and not
    // old bytes.
    text[0] = '\0';
    if (!w) return 0;
    return int(win32qt::send(*w, win32qt::wm_gettext, WPARAM(room), reinterpret_cast<LPARAM>(text)));
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    Window* w = checked(window);
    if (!w) return FALSE;
    return BOOL(win32qt::send(*w, win32qt::wm_settext, 0, reinterpret_cast<LPARAM>(text)));
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = checked(window);
    return w ? win32qt::send(*w, message, wparam, lparam) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
    // An unknown id makes GetDlgItem return nullptr, which SendMessageA looks up like any other
    // handle.
    return SendMessageA(GetDlgItem(dialog, id), message, wparam, lparam);
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    Window* w = checked(window);
    if (!w || !w->widget) return FALSE;
    // Only schedules a repaint through the event loop; the rectangle and the erase flag are
    // ignored and the whole widget is redrawn.
    w->widget->update();
    return TRUE;
}
