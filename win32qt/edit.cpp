// The EDIT class: a one-line box whose changes reach the dialog as EN_CHANGE,
// with the editing keys of a Windows edit control.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "win32qt/dialog_manager.h"
#include "win32qt/menu.h"
#include "win32qt/window.h"

namespace win32qt {
namespace {

constexpr std::uint32_t es_alignmask = 0x0003;
constexpr std::uint32_t es_password = 0x0020;
constexpr std::uint32_t es_autohscroll = 0x0080;
constexpr std::uint32_t es_readonly = 0x0800;

// Where a Windows edit control's words begin and end: where a line may
// break (after "/" in "rec/*.rec", not around "." or "*").
bool word_edge(const QString& text, int at) {
    if (at <= 0 || at >= text.size()) return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    finder.setPosition(at);
    return finder.isAtBoundary();
}

int word_edge_before(const QString& text, int at) {
    do --at;
    while (at > 0 && !word_edge(text, at));
    return std::max(at, 0);
}

int word_edge_after(const QString& text, int at) {
    do ++at;
    while (at < text.size() && !word_edge(text, at));
    return std::min(at, int(text.size()));
}

// The clipboard's text up to its first line break: all a one-line box takes.
QString first_line_of_clipboard() {
    QString text = QGuiApplication::clipboard()->text();
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (end >= 0) text.truncate(end);
    return text;
}

bool clipboard_has_text() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// A Windows edit control's one undo step: where it changed the text, how
// many characters it put in there and what it took out. Typing on where the
// step's text ends or begins adds to it, and so do deletions that go on from
// a step that only deleted (Backspace after Backspace, Delete after Delete);
// anything else starts a new step, so Backspace after typing is undone alone.
struct UndoStep {
    int at = 0;
    int inserted = 0;
    QString removed;

    bool empty() const { return inserted == 0 && removed.isEmpty(); }

    void record(int from, const QString& taken, int put) {
        if (!taken.isEmpty()) {
            const bool deleting_on = inserted == 0 && !removed.isEmpty();
            if (deleting_on && from == at) {
                removed += taken;
            } else if (deleting_on && from + taken.size() == at) {
                removed.prepend(taken);
                at = from;
            } else {
                *this = {from, 0, taken};
            }
        }
        if (put > 0) {
            if (from == at || (inserted > 0 && from == at + inserted))
                inserted += put;
            else
                *this = {from, put, {}};
        }
    }
};

class EditBox final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // The program set the text: nothing to undo, as on Windows.
    void set_text(const QString& text) {
        setText(text);
        undo_ = {};
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers modifiers =
            event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        const bool shift = modifiers & Qt::ShiftModifier;
        const bool control = modifiers & Qt::ControlModifier;
        const QString text = this->text();
        const int caret = cursorPosition();
        if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && shift && !control)) {
            show_menu(mapToGlobal(cursorRect().bottomLeft()));
            return;
        }
        switch (event->key()) {
            // Up and Down are Left and Right; with a selection the caret moves
            // on from where it is, rather than to the selection's edge.
            case Qt::Key_Left:
            case Qt::Key_Up: move_caret(control ? word_edge_before(text, caret) : caret - 1, shift); return;
            case Qt::Key_Right:
            case Qt::Key_Down: move_caret(control ? word_edge_after(text, caret) : caret + 1, shift); return;
            case Qt::Key_Home: move_caret(0, shift); return;
            case Qt::Key_End: move_caret(int(text.size()), shift); return;
            case Qt::Key_Delete:
                // Shift+Delete cuts a selection; with none it deletes the
                // character before the caret, as Backspace does.
                if (shift && !control && !hasSelectedText()) {
                    edit([this] { backspace(); });
                    return;
                }
                if (control && !shift) {
                    // Ctrl+Delete: the rest of the line goes.
                    edit([this] {
                        if (!hasSelectedText())
                            setSelection(cursorPosition(), int(this->text().size()) - cursorPosition());
                        del();
                    });
                    return;
                }
                break;
            case Qt::Key_Backspace:
                if (!control) break;
                return;  // Ctrl+Backspace deletes nothing
            case Qt::Key_Z:
                if (control) {
                    undo();
                    return;
                }
                break;
            case Qt::Key_A:
                // Select all, the caret at the end, as the edit box of the common
                // controls the Windows build takes (version 6).
                if (control && !shift) {
                    setSelection(0, int(text.size()));
                    return;
                }
                break;
            default: break;
        }
        // Windows makes Ctrl+Space the character space (not with Shift too).
        if (event->key() == Qt::Key_Space && control && !shift) {
            edit([this] { insert(QStringLiteral(" ")); });
            return;
        }
        // The clipboard keys are the only other ones with Ctrl: Ctrl+Y and the
        // rest do nothing, as in a Windows edit control.
        const bool clipboard_key = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
                                   event->matches(QKeySequence::Paste);
        if (control && !clipboard_key) return;
        if (event->matches(QKeySequence::Paste)) {
            paste_line();
            return;
        }
        if (clipboard_key && !event->matches(QKeySequence::Copy)) {
            edit([this, event] { QLineEdit::keyPressEvent(event); });
            return;
        }
        if (event->text().isEmpty() && event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        edit([this, event] { QLineEdit::keyPressEvent(event); });
    }

    // Text from an input method (a dead key, a composed character) is typed.
    void inputMethodEvent(QInputMethodEvent* event) override {
        edit([this, event] { QLineEdit::inputMethodEvent(event); });
    }

    // A double click selects the word under the pointer, or the last one
    // when the pointer is past the text.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QLineEdit::mouseDoubleClickEvent(event);
        const QString text = this->text();
        const int at = cursorPositionAt(event->position().toPoint());
        const int start = word_edge(text, at) && at < text.size() ? at : word_edge_before(text, at);
        setSelection(start, word_edge_after(text, start) - start);
    }

    // Windows opens the menu when the right button comes up, so the release
    // lands on no item; Qt's mouse context event comes with the press.
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (event->reason() != QContextMenuEvent::Mouse) show_menu(event->globalPos());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton && rect().contains(event->position().toPoint())) {
            show_menu(event->globalPosition().toPoint());
            return event->accept();
        }
        // The middle button pastes nothing: Windows has no selection to paste.
        if (event->button() == Qt::MiddleButton) return event->accept();
        QLineEdit::mouseReleaseEvent(event);
    }

private:
    // Windows' menu of an edit box: its items, greyed as the box's state says.
    void show_menu(const QPoint& at) {
        setFocus(Qt::PopupFocusReason);
        const bool writable = !isReadOnly();
        const bool shown = echoMode() == QLineEdit::Normal;
        const bool selected = hasSelectedText();
        // A popup, not a nested loop: the box's owner goes on handling messages.
        QMenu* menu = windows_menu(this);
        const auto add = [menu](const char* title, bool enabled, auto act) {
            menu->addAction(QString::fromLatin1(title), act)->setEnabled(enabled);
        };
        add("&Undo", !undo_.empty() && writable, [this] { undo(); });
        menu->addSeparator();
        add("Cu&t", selected && writable && shown, [this] { edit([this] { cut(); }); });
        add("&Copy", selected && shown, [this] { copy(); });
        add("&Paste", writable && clipboard_has_text(), [this] { paste_line(); });
        add("&Delete", selected && writable, [this] { edit([this] { del(); }); });
        menu->addSeparator();
        add("Select &All", !text().isEmpty() && selectedText().size() != text().size(),
            [this] { setSelection(0, int(text().size())); });
        menu->popup(at);
    }

    // A paste takes the clipboard's first line, as a one-line Windows box does.
    void paste_line() {
        if (isReadOnly()) return;
        const QString line = first_line_of_clipboard();
        edit([this, &line] { insert(line); });
    }

    void move_caret(int to, bool extend) {
        to = std::clamp(to, 0, int(text().size()));
        if (extend) {
            const int caret = cursorPosition();
            const int anchor = !hasSelectedText()          ? caret
                               : selectionStart() == caret ? selectionEnd()
                                                           : selectionStart();
            setSelection(anchor, to - anchor);
        } else {
            deselect();
            setCursorPosition(to);
        }
    }

    // A change to the text replaces one run of it and leaves the caret just
    // past what it put in, which tells where it was even in a run of equal
    // characters; it never starts past the selection it had.
    template <class Change>
    void edit(Change change) {
        const QString before = text();
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        change();
        const QString after = text();
        if (after == before) return;
        const int caret = cursorPosition();
        const int end = int(before.size() - after.size()) + caret;  // where the replaced run ended
        if (end < 0 || before.mid(end) != after.mid(caret)) {
            undo_ = {0, int(after.size()), before};  // a step of its own, over all of it
            return;
        }
        int at = 0;
        while (at < std::min({start, end, caret}) && before[at] == after[at]) ++at;
        undo_.record(at, before.mid(at, end - at), caret - at);
    }

    // Puts back what the step took and takes out what it put in, with what
    // it put back selected; that is the step now, so a second undo redoes.
    void undo() {
        if (undo_.empty() || isReadOnly()) return;
        const UndoStep step = undo_;
        if (step.at + step.inserted > text().size()) {  // the text changed behind the step's back
            undo_ = {};
            return;
        }
        setSelection(step.at, step.inserted);
        const QString taken = selectedText();
        insert(step.removed);
        undo_ = {step.at, int(step.removed.size()), taken};
        setSelection(step.at, int(step.removed.size()));
    }

    UndoStep undo_;
};

EditBox* line_of(const Window& w) { return static_cast<EditBox*>(w.widget); }

LRESULT set_text(Window& w, LPARAM text) {
    line_of(w)->set_text(store_text(w, text));
    return TRUE;
}

LRESULT edit_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case wm_settext: return set_text(w, lparam);
        case wm_gettext: return copy_text(w, line_of(w)->text(), wparam, lparam);
        default: return default_proc(w, message, wparam, lparam);
    }
}

}  // namespace

bool create_edit(Window& w, QWidget* parent) {
    w.class_name = "EDIT";
    check_style(w, control_styles | ws_border | es_alignmask | es_password | es_autohscroll | es_readonly);
    // Without it Windows takes no more text than the box shows; ours scrolls.
    if (!(w.style & es_autohscroll)) unsupported(w, "no ES_AUTOHSCROLL");
    auto* edit = new EditBox(parent);
    edit->setFrame(w.style & ws_border);
    const std::uint32_t align = w.style & es_alignmask;
    edit->setAlignment(align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    edit->setReadOnly(w.style & es_readonly);
    edit->setAcceptDrops(false);  // a Windows edit box takes no dropped text
    if (w.style & es_password) edit->setEchoMode(QLineEdit::Password);
    HWND handle = &w;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [handle] { notify_parent(*handle, EN_CHANGE); });
    w.kind = Kind::Edit;
    w.widget = edit;
    w.proc = edit_proc;
    return true;
}

}  // namespace win32qt
