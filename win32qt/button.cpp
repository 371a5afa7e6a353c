// The BUTTON class: push buttons, check boxes, radio buttons and group
// boxes, with the Windows meaning of a click.
#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include "win32qt/dialog_manager.h"
#include "win32qt/window.h"

namespace win32qt {
namespace {

constexpr int bst_indeterminate = 2;

// The button types (the style's low four bits) beside those in window.h.
constexpr std::uint32_t bs_pushbutton = 0;
constexpr std::uint32_t bs_checkbox = 2;
constexpr std::uint32_t bs_autocheckbox = 3;
constexpr std::uint32_t bs_radiobutton = 4;
constexpr std::uint32_t bs_3state = 5;
constexpr std::uint32_t bs_auto3state = 6;
constexpr std::uint32_t bs_groupbox = 7;

// The dotted rectangle Windows draws round the control that has the focus
// once the dialog shows focus cues: inside a push button's edge, round the
// text of a radio button or check box.
void draw_focus_cue(QWidget& widget, QRect around) {
    if (!widget.hasFocus() || !focus_cues_shown(widget)) return;
    QPainter painter(&widget);
    QPen dots(widget.palette().color(QPalette::WindowText), 0);
    dots.setDashPattern({1, 1});
    painter.setPen(dots);
    painter.drawRect(around.adjusted(0, 0, -1, -1));
}

// Round the text a radio button or check box shows beside its mark.
template <typename Button>
QRect text_rect(const Button& button, QStyle::SubElement contents) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    const QRect text =
        button.fontMetrics().boundingRect(room, Qt::AlignLeft | Qt::AlignVCenter, button.text());
    return text.adjusted(-1, 0, 1, 0) & button.rect();
}

class PushButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        draw_focus_cue(*this, rect().adjusted(3, 3, -3, -3));
    }
};

class RadioButton final : public QRadioButton {
public:
    RadioButton(QWidget* parent, bool automatic) : QRadioButton(QString(), parent), automatic_(automatic) {
        setAutoExclusive(false);  // the dialog keeps its groups, as Windows does
    }

protected:
    // An auto radio button is checked by a click, never unchecked; a plain one
    // leaves its state to the dialog procedure.
    void nextCheckState() override {
        if (automatic_) setChecked(true);
    }
    // A click anywhere on the control counts, not only on its circle and text.
    bool hitButton(const QPoint& at) const override { return rect().contains(at); }
    void paintEvent(QPaintEvent* event) override {
        QRadioButton::paintEvent(event);
        if (!text().isEmpty()) draw_focus_cue(*this, text_rect(*this, QStyle::SE_RadioButtonContents));
    }

private:
    bool automatic_;
};

class CheckBox final : public QCheckBox {
public:
    CheckBox(QWidget* parent, bool automatic) : QCheckBox(QString(), parent), automatic_(automatic) {}

protected:
    void nextCheckState() override {
        if (automatic_) QCheckBox::nextCheckState();
    }
    bool hitButton(const QPoint& at) const override { return rect().contains(at); }
    void paintEvent(QPaintEvent* event) override {
        QCheckBox::paintEvent(event);
        if (!text().isEmpty()) draw_focus_cue(*this, text_rect(*this, QStyle::SE_CheckBoxContents));
    }

private:
    bool automatic_;
};

LRESULT get_check(const Window& w) {
    if (w.kind != Kind::CheckBox && w.kind != Kind::RadioButton) return 0;
    auto* button = static_cast<QAbstractButton*>(w.widget);
    auto* box = qobject_cast<QCheckBox*>(button);
    if (box && box->checkState() == Qt::PartiallyChecked) return bst_indeterminate;
    return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

LRESULT set_check(Window& w, WPARAM state) {
    if (w.kind != Kind::CheckBox && w.kind != Kind::RadioButton) return 0;
    auto* button = static_cast<QAbstractButton*>(w.widget);
    auto* box = qobject_cast<QCheckBox*>(button);
    if (box && box->isTristate() && state == bst_indeterminate)
        box->setCheckState(Qt::PartiallyChecked);
    else
        button->setChecked(state != BST_UNCHECKED);
    // A radio button is a tab stop while it is checked, whatever its template
    // said: Tab reaches a group of radio buttons at its checked one.
    if (w.kind == Kind::RadioButton) {
        if (state == BST_UNCHECKED)
            w.style &= ~ws_tabstop;
        else
            w.style |= ws_tabstop;
    }
    return 0;
}

bool is_auto_radio(const Window& w) {
    return w.kind == Kind::RadioButton && (w.style & bs_typemask) == bs_autoradiobutton;
}

// A clicked auto radio button is checked and unchecks the others of its group.
void clicked(Window& button) {
    if (is_auto_radio(button)) {
        for (Window* other : button.dialog->group_of(button)) {
            if (other != &button && is_auto_radio(*other)) set_check(*other, BST_UNCHECKED);
        }
        set_check(button, BST_CHECKED);
    }
    notify_parent(button, BN_CLICKED);
}

LRESULT set_text(Window& w, LPARAM text) {
    const QString& shown = store_text(w, text);
    if (w.kind == Kind::GroupBox)
        static_cast<QGroupBox*>(w.widget)->setTitle(shown);
    else
        static_cast<QAbstractButton*>(w.widget)->setText(shown);
    return TRUE;
}

LRESULT get_text(const Window& w, WPARAM room, LPARAM buffer) {
    const QString shown = w.kind == Kind::GroupBox ? static_cast<QGroupBox*>(w.widget)->title()
                                                   : static_cast<QAbstractButton*>(w.widget)->text();
    return copy_text(w, shown, room, buffer);
}

LRESULT button_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case wm_settext: return set_text(w, lparam);
        case wm_gettext: return get_text(w, wparam, lparam);
        case BM_GETCHECK: return get_check(w);
        case BM_SETCHECK: return set_check(w, wparam);
        default: return default_proc(w, message, wparam, lparam);
    }
}

}  // namespace

bool create_button(Window& w, QWidget* parent) {
    w.class_name = "BUTTON";
    const std::uint32_t type = w.style & bs_typemask;
    if (type == bs_pushbutton || type == bs_defpushbutton) {
        auto* button = new PushButton(parent);
        button->setAutoDefault(false);
        w.kind = Kind::PushButton;
        w.widget = button;
    } else if (type == bs_checkbox || type == bs_autocheckbox || type == bs_3state || type == bs_auto3state) {
        auto* box = new CheckBox(parent, type == bs_autocheckbox || type == bs_auto3state);
        box->setTristate(type == bs_3state || type == bs_auto3state);
        w.kind = Kind::CheckBox;
        w.widget = box;
    } else if (type == bs_radiobutton || type == bs_autoradiobutton) {
        w.kind = Kind::RadioButton;
        w.widget = new RadioButton(parent, type == bs_autoradiobutton);
    } else if (type == bs_groupbox) {
        w.kind = Kind::GroupBox;
        w.widget = new QGroupBox(parent);
    } else {
        return false;
    }
    check_style(w, control_styles | bs_typemask);
    if (auto* button = qobject_cast<QAbstractButton*>(w.widget)) {
        HWND handle = &w;
        QObject::connect(button, &QAbstractButton::clicked, button, [handle] { clicked(*handle); });
    }
    w.proc = button_proc;
    return true;
}

}  // namespace win32qt
