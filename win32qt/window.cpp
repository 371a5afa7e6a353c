// What every window of the layer shares: its text, and the answer to a
// message its class has no handler for.
#include "win32qt/window.h"

#include <QWidget>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "filesys/file_names.h"
#include "win32qt/win32_qt.h"

namespace win32qt {
namespace {

// The hook lives in a function-local static, built on first use, so it can be set or called even
// while other files' globals are still being constructed.
std::function<void(const char*)>& unsupported_hook() {
    static std::function<void(const char*)> hook;
    return hook;
}

}  // namespace

void unsupported(const Window& window, const char* format, ...) {
    char what[200];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(what, sizeof what, format, arguments);
    va_end(arguments);
    // Both buffers cut long text instead of overflowing. The report lives on the stack, so a hook
    // that keeps it must copy it before returning.
    char report[300];
    std::snprintf(report, sizeof report, "%s %d: %s", window.class_name, window.id, what);
    if (unsupported_hook()) {
        unsupported_hook()(report);
        return;
    }
#ifndef NDEBUG
    std::fprintf(stderr, "win32qt: not implemented: %s\n", report);
#endif
}

void set_unsupported_hook(std::function<void(const char* report)> hook) {
    unsupported_hook() = std::move(hook);
}

void check_style(const Window& window, std::uint32_t honoured) {
    // With control_styles (0x58030000) honoured, a style of 0x50810000 leaves 0x00800000, so the
    // report names just the border bit.
    if (const std::uint32_t rest = window.style & ~honoured)
        unsupported(window, "style 0x%08x", unsigned(rest));
}

QString to_qstring(const char* bytes, qsizetype length) {
    const std::string text = name_to_utf8(bytes, static_cast<std::size_t>(length));
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString to_qstring(const char* bytes) {
    return bytes ? to_qstring(bytes, qsizetype(std::strlen(bytes))) : QString();
}

const QString& store_text(Window& window, LPARAM text) {
    const auto* bytes = reinterpret_cast<const char*>(text);
    // Bytes and shown text must change together, because copy_text takes equal text as proof that
    // the bytes still apply. Null stores an empty text.
    window.set_bytes = bytes ? bytes : "";
    window.set_text = to_qstring(bytes);
    return window.set_text;
}

QString plain_title(const QString& text) {
    QString shown = text;
    // Qt shows a doubled "[*][*]" as one literal "[*]".
    return shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString plain_tooltip(const QString& text) {
    // The explicit markup makes Qt treat every tooltip as rich text, so the escaped characters
    // turn back into themselves; white-space:pre keeps line breaks and runs of spaces.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

LRESULT copy_text(const Window& window, const QString& shown, WPARAM room, LPARAM buffer) {
    auto* text = reinterpret_cast<char*>(buffer);
    // Zero room must stop here, or room - 1 below would wrap around to a huge size.
    if (!text || room == 0) return 0;
    // A lone Latin-1 byte 0xE9 thus comes back as 0xE9, not as the UTF-8 pair C3 A9.
    const std::string bytes = shown == window.set_text ? window.set_bytes : shown.toUtf8().toStdString();
    // Room includes the terminator: "Hello" with room 4 copies "Hel" and returns 3.
    const std::size_t n = std::min(bytes.size(), std::size_t(room - 1));
    std::memcpy(text, bytes.data(), n);
    text[n] = '\0';
    return LRESULT(n);
}

LRESULT default_proc(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case wm_settext: store_text(window, lparam); return TRUE;
        case wm_gettext: return copy_text(window, window.set_text, wparam, lparam);
        case WM_SETREDRAW:
            // Qt repaints once when updates come back on, as an invalidation would.
            if (window.widget) window.widget->setUpdatesEnabled(wparam != 0);
            return 0;
        default: unsupported(window, "message 0x%04x", message); return 0;
    }
}

}  // namespace win32qt
