// Popup menus with the keys of a Windows menu.
#include "win32qt/menu.h"

#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>

namespace win32qt {
namespace {

// A Windows menu's arrow keys stop on greyed items too.
class MenuStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// Return on a greyed item (or on none) closes a Windows menu and does
// nothing more; Qt's menu would pass the key on to the dialog.
class MenuReturn final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* menu = static_cast<QMenu*>(object);
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) ||
            (menu->activeAction() && menu->activeAction()->isEnabled()))
            return false;
        menu->close();
        return true;
    }
};

}  // namespace

QMenu* windows_menu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* style = new MenuStyle;
    style->setParent(menu);
    menu->setStyle(style);
    menu->installEventFilter(new MenuReturn(menu));
    return menu;
}

}  // namespace win32qt
