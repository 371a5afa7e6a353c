// win32qt: the dialog manager. Makes a dialog's windows from its template,
// runs it modally, moves the focus and answers the dialog keys (Tab, arrows,
// Enter, Esc, Alt+Space for the window menu), and hands the controls'
// notifications to the dialog procedure. Internal to the layer.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "win32qt/dialog_template.h"
#include "win32qt/dialog_units.h"
#include "win32qt/window.h"

class QEventLoop;
class QKeyEvent;
class QMenu;

namespace win32qt {

class DialogWindow final : public QWidget {
public:
    DialogWindow(const DialogTemplate& t, QWidget* owner, DLGPROC procedure, LPARAM param);
    ~DialogWindow() override;

    HWND handle() { return &self_; }
    BaseUnits base_units() const { return base_; }

    // Runs the modal loop until EndDialog; returns what EndDialog was given.
    INT_PTR run();
    void end(INT_PTR result);

    HWND item(int id);

    // The controls of control's group: from the last control at or before it
    // that starts a group up to the next one that does.
    std::vector<Window*> group_of(const Window& control) const;

    // A control's notification; none reach the procedure before WM_INITDIALOG.
    void command(int id, int code, HWND control);
    void notify(NMHDR& header);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    INT_PTR call_procedure(UINT message, WPARAM wparam, LPARAM lparam);
    void add_control(const ControlTemplate& t);
    static bool can_focus(const Window& control);
    HWND first_tab_stop();
    HWND next_tab_item(const Window* from, bool previous);
    HWND next_group_item(Window& from, bool previous);
    std::pair<std::size_t, std::size_t> group_range(std::size_t index) const;
    std::size_t index_of(const Window* window) const;
    void focus(Window& control);
    void arrow_key(Window& from, bool previous);
    bool dialog_key(HWND control, QKeyEvent* event);
    void show_focus_cues();
    enum class MenuMode { none, menu_bar, moving };
    void open_window_menu();
    void set_menu_mode(MenuMode mode);
    bool menu_mode_key(const QKeyEvent* event);

    DLGPROC procedure_;
    LPARAM param_;
    Window self_;
    std::vector<std::unique_ptr<Window>> controls_;
    BaseUnits base_{};
    int default_id_ = IDOK;
    bool opened_ = false;
    bool ended_ = false;
    INT_PTR result_ = 0;
    int depth_ = 0;
    QEventLoop* loop_ = nullptr;
    QPointer<QMenu> window_menu_;
    // The window menu closed with Escape leaves the dialog in menu mode: keys
    // go to the menu bar that a Windows dialog without one still has (its
    // window menu) until a second Escape or a click. Its Move item moves the
    // window by the arrow keys until Enter (or Escape, which moves it back).
    MenuMode menu_mode_ = MenuMode::none;
    QPoint moved_from_;
    QObject* click_watch_ = nullptr;
};

// WM_COMMAND to the control's dialog, e.g. BN_CLICKED or EN_CHANGE.
void notify_parent(Window& control, int code);
// WM_NOTIFY to the control's dialog; fills in header's sender fields.
void notify_parent(Window& control, NMHDR& header);

}  // namespace win32qt
