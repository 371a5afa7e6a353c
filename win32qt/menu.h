// win32qt: a popup menu that answers its keys as a Windows menu does (the
// edit box's menu, the dialog's window menu). Internal to the layer.
#pragma once

class QMenu;
class QWidget;

namespace win32qt {

// A menu that deletes itself once closed: its arrow keys stop on greyed
// items too, and Return on a greyed item (or on none) closes it and does
// nothing more.
QMenu* windows_menu(QWidget* parent);

}  // namespace win32qt
