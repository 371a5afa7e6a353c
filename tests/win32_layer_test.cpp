// Our Win32 layer on its own: the messages a dialog procedure gets for what
// the user does, focus and tab order, button groups, the list view and texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTextDocument>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "support/dialog_driver.h"

namespace {

// Opens dialogs from templates, works them with simulated Qt input and Win32 messages, and checks
// both what the dialog procedure receives and what the Qt widgets then show. The Layer fixture
// points a global at its own record. Its run opens the dialog with a procedure that logs into that
// record, and hands the open dialog to the test's lambda. Expectations on widgets sit inside that
// lambda, since the dialog exists only while run is under way; expectations on the logged messages
// mostly follow after run returns. The sort tests share one more global, the texts that their
// comparison looks up by item lParam. The report and clipboard tests stand outside the fixture and
// use no recording procedure.
constexpr int layer_dialog = 200;
// Ids of the controls in the template. The tests rely on radio_a to radio_c forming one group and
// other_radio standing outside it. No id is 0, so a focus query that answers 0 can stand for none
// of them.
constexpr int edit = 10, push = 11, radio_a = 12, radio_b = 13, radio_c = 14, check = 15, other_radio = 16,
              list = 17;

// One message as the procedure received it. Pointers carried in lparam are kept as plain numbers
// and must not be followed later, because what they point to may be gone once the message has been
// handled.
struct Recorded {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    // Whether the dialog's widget was visible when the message arrived. It has to be sampled then,
    // since by the time a test reads the record the dialog has closed.
    bool visible;
};

// What the recording procedure does and what it saw.
struct Procedure {
    // The answer to WM_INITDIALOG alone. TRUE lets the layer place the focus, FALSE leaves it
    // where it is.
    INT_PTR init_result = TRUE;
    // Makes WM_INITDIALOG call EndDialog with 42, which run then returns in place of
    // ended_by_test.
    bool end_in_init = false;
    // While false, IDCANCEL is logged but not acted on, so Escape and the close box leave the
    // dialog open and a test can go on driving it.
    bool end_on_cancel = false;
    // In order of arrival, so that the front is the first message the procedure got.
    std::vector<Recorded> messages;
    // WM_NOTIFY as (sender id, code, sub-item), read while it is handled.
    std::vector<std::tuple<UINT_PTR, UINT, int>> notifications;

    // The commands other than edit notifications, as (id, code).
    std::vector<std::pair<int, int>> commands() const {
        std::vector<std::pair<int, int>> out;
        for (const Recorded& m : messages) {
            // WM_COMMAND packs the control id in the low word and the notification code in the
            // high word. EN_CHANGE is dropped because typing in the edit box would otherwise put
            // entries among the clicks. BN_CLICKED is 0, so a click on push reads as (11, 0) and
            // carries the same code as the commands that come from keys.
            if (m.message == WM_COMMAND && HIWORD(m.wparam) != EN_CHANGE)
                out.push_back({LOWORD(m.wparam), HIWORD(m.wparam)});
        }
        return out;
    }
};

// A dialog procedure is a plain function with no place for a test's own pointer, hence a global.
// It is valid only while a Layer fixture lives, and recording_proc follows it without a null
// check, so that procedure must not run outside such a test.
Procedure* procedure = nullptr;

// Logs first and acts afterwards, so a message that ends the dialog is in the record too. It
// returns FALSE for what it does not handle, which leaves the default behaviour to the layer.
INT_PTR CALLBACK recording_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    procedure->messages.push_back({message, wparam, lparam, win32qt::widget_of(dialog)->isVisible()});
    if (message == WM_NOTIFY) {
        // NMLISTVIEW starts with an NMHDR, so hdr can be read for a notification from any control.
        // iSubItem has a meaning only when the list view sent it, as with a column click.
        const auto* n = reinterpret_cast<const NMLISTVIEW*>(lparam);
        // The sender is named three times, by wparam, by idFrom and by hwndFrom, and all three
        // must agree.
        EXPECT_EQ(n->hdr.idFrom, WPARAM(wparam));
        EXPECT_EQ(n->hdr.hwndFrom, GetDlgItem(dialog, int(wparam)));
        procedure->notifications.push_back({n->hdr.idFrom, n->hdr.code, n->iSubItem});
    }
    if (message == WM_INITDIALOG) {
        // The procedure still returns init_result after this. EndDialog only marks the dialog as
        // finished, and the procedure runs on to its end.
        if (procedure->end_in_init) EndDialog(dialog, 42);
        return procedure->init_result;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL && procedure->end_on_cancel) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// GoogleTest builds a new fixture for each test, so the switches return to their defaults and the
// record starts empty. The constructor and destructor keep the global from outliving the record it
// points to.
class Layer : public ::testing::Test {
protected:
    Layer() { procedure = &proc_; }
    ~Layer() override { procedure = nullptr; }

    // Blocks until the dialog has ended. The result is whatever EndDialog was given, or
    // ended_by_test when the procedure did not end the dialog itself. The 77 is the caller's init
    // parameter and must arrive as the lparam of WM_INITDIALOG.
    INT_PTR run(const std::function<void(HWND)>& drive) {
        return run_dialog(layer_dialog, recording_proc, drive, 77);
    }

    Procedure proc_;
};

}  // namespace

TEST_F(Layer, InitDialogComesBeforeTheWindowShowsThenFocusGoesToTheFirstTabStop) {
    HWND first_tab_stop = nullptr;
    // Expectations inside the lambda count for nothing if the lambda is not called, so the flag
    // proves that it ran.
    bool driven = false;
    EXPECT_EQ(run([&](HWND dialog) {
                  driven = true;
                  first_tab_stop = GetDlgItem(dialog, edit);
                  EXPECT_TRUE(win32qt::widget_of(dialog)->isVisible());
                  EXPECT_EQ(focused_id(dialog, {edit, push, radio_a, check, list}), edit);
              }),
              ended_by_test);
    ASSERT_TRUE(driven);
    ASSERT_FALSE(proc_.messages.empty());
    const Recorded& init = proc_.messages.front();
    EXPECT_EQ(init.message, UINT(WM_INITDIALOG));
    EXPECT_FALSE(init.visible);
    // The wparam of WM_INITDIALOG is the control that is due to get the focus, here the edit box.
    // The handle was saved while the dialog was open and is only compared here, not used.
    EXPECT_EQ(init.wparam, reinterpret_cast<WPARAM>(first_tab_stop));
    EXPECT_EQ(init.lparam, 77);
}

TEST_F(Layer, InitDialogReturningFalseLeavesTheFocusAlone) {
    proc_.init_result = FALSE;
    // The 0 means that none of the listed controls has the focus, although the dialog is open and
    // has tab stops.
    run([&](HWND dialog) { EXPECT_EQ(focused_id(dialog, {edit, push, radio_a, check, list}), 0); });
}

TEST_F(Layer, EndDialogWhileOpeningNeverShowsTheWindow) {
    proc_.end_in_init = true;
    bool driven = false;
    // With the dialog ended during WM_INITDIALOG, the driving lambda must not be called at all,
    // and 42 has to survive as the result.
    EXPECT_EQ(run([&](HWND) { driven = true; }), 42);
    EXPECT_FALSE(driven);
    // The one message is WM_INITDIALOG: ending this early produces no later command and no cancel.
    ASSERT_EQ(proc_.messages.size(), 1u);
}

TEST_F(Layer, ClicksKeysAndTheCloseBoxBecomeCommands) {
    bool still_open = false;
    // The steps run in the order of the expected list below, one command for each. Escape and the
    // close box both give IDCANCEL. Return gives IDOK from the edit box, the check box and the
    // list, but on a push button it presses that button.
    run([&](HWND dialog) {
        click(dialog, push);
        key(dialog, edit, Qt::Key_Escape);
        // Closing the widget is only a request: it reaches the procedure as IDCANCEL, and since
        // that is not acted on here, the window must stay.
        win32qt::widget_of(dialog)->close();
        key(dialog, edit, Qt::Key_Return);
        key(dialog, push, Qt::Key_Return);
        key(dialog, check, Qt::Key_Enter);
        key(dialog, list, Qt::Key_Return);
        click(dialog, check);
        click(dialog, radio_b);
        // A push button clicked has the focus, and Enter (the keypad's too) presses it.
        click(dialog, push);
        key(dialog, push, Qt::Key_Enter, Qt::KeypadModifier);
        // Nothing closed it: the procedure never called EndDialog.
        still_open = win32qt::widget_of(dialog)->isVisible();
    });
    EXPECT_TRUE(still_open);
    const std::vector<std::pair<int, int>> expected = {
        {push, BN_CLICKED},    {IDCANCEL, 0},      {IDCANCEL, 0},      {IDOK, 0},
        {push, BN_CLICKED},    {IDOK, 0},          {IDOK, 0},          {check, BN_CLICKED},
        {radio_b, BN_CLICKED}, {push, BN_CLICKED}, {push, BN_CLICKED},
    };
    EXPECT_EQ(proc_.commands(), expected);
    // A button's WM_COMMAND carries the button's window handle in lparam, which a procedure may
    // use to reach the sender, so it must not be zero.
    for (const Recorded& m : proc_.messages) {
        if (m.message == WM_COMMAND && LOWORD(m.wparam) == push) {
            EXPECT_NE(m.lparam, 0);
        }
    }
}

TEST_F(Layer, EscEndsTheDialogWhenTheProcedureSaysSo) {
    proc_.end_on_cancel = true;
    // IDCANCEL comes from the procedure's own EndDialog call, so the result differs from the one
    // where the driver closes the dialog.
    EXPECT_EQ(run([](HWND dialog) { key(dialog, edit, Qt::Key_Escape); }), IDCANCEL);
}

TEST_F(Layer, TabAndShiftTabFollowTheTemplateOrderOfTabStops) {
    // Includes radio_b and radio_c, which are not expected as stops. If Tab did land on one of
    // them, its id would show in the result instead of a bare 0.
    const std::vector<int> ids = {edit, push, radio_a, radio_b, radio_c, check, other_radio, list};
    std::vector<int> forward, backward;
    run([&](HWND dialog) {
        // There are six tab stops, so six presses make a full round: from edit through push,
        // radio_a, check, other_radio and list, back to edit. The second loop therefore starts at
        // edit as well.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(win32qt::widget_of(dialog)->focusWidget(), Qt::Key_Tab);
            forward.push_back(focused_id(dialog, ids));
        }
        for (int i = 0; i < 6; ++i) {
            // Qt delivers Shift+Tab as its own key, Key_Backtab, with the Shift modifier still
            // set. Sending Key_Tab with Shift would not be what a real keyboard produces.
            QTest::keyClick(win32qt::widget_of(dialog)->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward.push_back(focused_id(dialog, ids));
        }
    });
    // The default style of an auto radio button and a check box has a tab stop.
    EXPECT_EQ(forward, (std::vector<int>{push, radio_a, check, other_radio, list, edit}));
    EXPECT_EQ(backward, (std::vector<int>{list, other_radio, check, radio_a, push, edit}));
}

// The dialog manager does not look at Ctrl for Tab.
TEST_F(Layer, CtrlTabAndCtrlShiftTabMoveAsTabAndShiftTabDo) {
    const std::vector<int> ids = {edit, push, radio_a, radio_b, radio_c, check, other_radio, list};
    std::vector<int> forward, backward;
    run([&](HWND dialog) {
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(win32qt::widget_of(dialog)->focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
            forward.push_back(focused_id(dialog, ids));
        }
        // One press more than forward. From check it takes three to get back to edit, and the
        // fourth wraps to list, so wrapping backwards is covered with Ctrl held too.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(win32qt::widget_of(dialog)->focusWidget(), Qt::Key_Backtab,
                            Qt::ControlModifier | Qt::ShiftModifier);
            backward.push_back(focused_id(dialog, ids));
        }
    });
    EXPECT_EQ(forward, (std::vector<int>{push, radio_a, check}));
    EXPECT_EQ(backward, (std::vector<int>{radio_a, push, edit, list}));
}

TEST_F(Layer, AutoRadioButtonsAreExclusiveInTheirGroupAndArrowsMoveTheCheck) {
    run([&](HWND dialog) {
        // Checked before anything else as a witness: if clicks in the first group cleared buttons
        // beyond it, the later expectation on other_radio would fail.
        SendDlgItemMessageA(dialog, other_radio, BM_SETCHECK, BST_CHECKED, 0);
        click(dialog, radio_a);
        EXPECT_TRUE(checked(dialog, radio_a));
        click(dialog, radio_b);
        EXPECT_FALSE(checked(dialog, radio_a));
        EXPECT_TRUE(checked(dialog, radio_b));
        click(dialog, radio_b);  // a checked auto radio button stays checked
        EXPECT_TRUE(checked(dialog, radio_b));
        EXPECT_TRUE(checked(dialog, other_radio));  // another group

        const std::vector<int> ids = {radio_a, radio_b, radio_c};
        // An arrow moves focus and check together. Down goes from b to c, Right wraps from c to a,
        // and Up wraps from a back to c, without reaching other_radio.
        key(dialog, radio_b, Qt::Key_Down);
        EXPECT_EQ(focused_id(dialog, ids), radio_c);
        EXPECT_TRUE(checked(dialog, radio_c));
        EXPECT_FALSE(checked(dialog, radio_b));
        key(dialog, radio_c, Qt::Key_Right);  // wraps inside the group
        EXPECT_EQ(focused_id(dialog, ids), radio_a);
        EXPECT_TRUE(checked(dialog, radio_a));
        key(dialog, radio_a, Qt::Key_Up);
        EXPECT_EQ(focused_id(dialog, ids), radio_c);
        EXPECT_TRUE(checked(dialog, radio_c));

        // BM_SETCHECK sets one button only, as on Windows.
        SendDlgItemMessageA(dialog, radio_a, BM_SETCHECK, BST_CHECKED, 0);
        // Two buttons of one group are now checked, a by the message and c by the Up key before
        // it. Exclusion belongs to the user's clicks and arrows, not to BM_SETCHECK.
        EXPECT_TRUE(checked(dialog, radio_a));
        EXPECT_TRUE(checked(dialog, radio_c));
    });
}

TEST_F(Layer, AutoCheckBoxTogglesByClickAndSpace) {
    run([&](HWND dialog) {
        // Starts from the unchecked state so that one click and one Space bring it full circle,
        // each changing it exactly once.
        EXPECT_EQ(SendDlgItemMessageA(dialog, check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        click(dialog, check);
        EXPECT_EQ(SendDlgItemMessageA(dialog, check, BM_GETCHECK, 0, 0), BST_CHECKED);
        key(dialog, check, Qt::Key_Space);
        EXPECT_EQ(SendDlgItemMessageA(dialog, check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    });
}

namespace {

// The mask tells the list view which fields to read, so a field filled in without its bit would be
// ignored. The column index travels in wParam. The const_cast is there because pszText is declared
// writable, the same structure also being used to read titles back.
void add_column(HWND dialog, int index, const char* title, int width) {
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = width;
    column.pszText = const_cast<char*>(title);
    SendDlgItemMessageA(dialog, list, LVM_INSERTCOLUMNA, WPARAM(index), reinterpret_cast<LPARAM>(&column));
}

// Serves both LVM_INSERTITEMA and LVM_SETITEMA, which take the same structure but answer
// differently: inserting gives the row's index or -1, setting gives TRUE or FALSE.
LRESULT list_item(HWND dialog, UINT message, int index, int sub_item, const char* text) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.iSubItem = sub_item;
    item.pszText = const_cast<char*>(text);
    return SendDlgItemMessageA(dialog, list, message, 0, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

// Names reach every text of the layer: each shows as the characters it is,
// never as markup, as on Windows.
TEST_F(Layer, MarkupInATextShowsAsItsCharacters) {
    // Each part would betray a different reading of the text: tags and an image would vanish in
    // rich text, &amp; would shrink to one character, and [*] is the placeholder Qt replaces in
    // window titles.
    const char* const markup = "<font color=red size=6>FAKE<br><img src=x> [*] &amp;";
    run([&](HWND dialog) {
        ASSERT_TRUE(SetWindowTextA(dialog, markup));
        // Asks the QWindow, not the widget. The widget's windowTitle gives back the string as it
        // was set, while the window handle has the title after Qt has dealt with the [*]
        // placeholder.
        EXPECT_EQ(win32qt::widget_of(dialog)->windowHandle()->title(), QString(markup));
        char text[80];
        GetWindowTextA(dialog, text, sizeof text);
        EXPECT_STREQ(text, markup);

        add_column(dialog, 0, markup, 40);
        EXPECT_EQ(list_item(dialog, LVM_INSERTITEMA, 0, 0, markup), 0);
        const QAbstractItemModel* model = static_cast<QTableView*>(item_widget(dialog, list))->model();
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QString(markup));
        EXPECT_EQ(model->index(0, 0).data().toString(), QString(markup));
        // A tooltip has no plain-text mode: its markup is escaped instead.
        QTextDocument tip;
        // Reads the tooltip the way Qt would, as rich text, and takes the plain text back out.
        // Only if the escaping was complete does the original string return unchanged.
        tip.setHtml(model->index(0, 0).data(Qt::ToolTipRole).toString());
        EXPECT_EQ(tip.toPlainText(), QString(markup));

        QString shown, title;
        // Starts at a value other than the expected one, so the check fails if the handler does
        // not run.
        Qt::TextFormat format = Qt::AutoText;
        // Must exist before MessageBoxA is called, because that call blocks until the box is
        // closed and the handler is what closes it. The variables it fills are read only after the
        // call has returned.
        const WhenBoxShown pressing_ok([&](QMessageBox* box) {
            shown = box->text();
            format = box->textFormat();
            title = box->windowHandle()->title();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(MessageBoxA(dialog, markup, markup, MB_OK), IDOK);
        EXPECT_EQ(shown, QString(markup));
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(title, QString(markup));
    });
}

// Alt+F4 is a message box's Close: it ends the box as Escape does, with the
// button that cancels.
TEST_F(Layer, AltF4ClosesAMessageBoxAsEscapeDoes) {
    // A box with OK alone has no Cancel button, so closing it answers IDOK. The other two types
    // have one and answer IDCANCEL.
    const std::pair<UINT, int> cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL}};
    run([&](HWND dialog) {
        for (const auto& [type, result] : cases) {
            SCOPED_TRACE(type);
            bool closed = false;
            const WhenBoxShown pressing_alt_f4([&](QMessageBox* box) {
                // The key goes to the child that has the focus, as a real one would, or to the box
                // itself if there is none.
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_F4, Qt::AltModifier);
                closed = !box->isVisible();
                // MessageBoxA returns only when the box has ended. Without this, an ignored Alt+F4
                // would hang the test run instead of failing one expectation.
                if (!closed) box->done(0);  // never left open
            });
            EXPECT_EQ(MessageBoxA(dialog, "text", "caption", type), result);
            EXPECT_TRUE(closed);
        }
    });
}

TEST_F(Layer, ListViewIsAnUnsortedReportTakingItemsAtTheirIndex) {
    run([&](HWND dialog) {
        // The insertion at index 1 pushes "three" to index 2. The titles then read one, two, three
        // and the widths 40, 30, 70, which is checked further down, so each width has to move with
        // its title.
        add_column(dialog, 0, "one", 40);
        add_column(dialog, 1, "three", 70);
        add_column(dialog, 1, "two", 30);  // goes between
        // The answers are the rows the items landed on. zeta is first at row 0 and moves to row 1
        // when alpha takes its place, and the asked-for index 99 is cut to 2, the end of the list
        // at that moment.
        EXPECT_EQ(list_item(dialog, LVM_INSERTITEMA, 0, 0, "zeta"), 0);
        EXPECT_EQ(list_item(dialog, LVM_INSERTITEMA, 0, 0, "alpha"), 0);   // before zeta
        EXPECT_EQ(list_item(dialog, LVM_INSERTITEMA, 99, 0, "omega"), 2);  // past the end: last
        EXPECT_EQ(list_item(dialog, LVM_INSERTITEMA, 1, 1, "x"), -1);      // sub-items are set, not inserted
        EXPECT_EQ(list_item(dialog, LVM_SETITEMA, 1, 2, "z3"), TRUE);
        EXPECT_EQ(list_item(dialog, LVM_SETITEMA, 0, 1, "caf\xe9"), TRUE);    // not UTF-8: Latin-1
        EXPECT_EQ(list_item(dialog, LVM_SETITEMA, 0, 1, "a\xc3\xa9"), TRUE);  // replaces the text
        // Rows and columns both run from 0 to 2 here, so row 3 and then sub-item 3 are each one
        // past the end. Setting refuses them and does not extend the list.
        EXPECT_EQ(list_item(dialog, LVM_SETITEMA, 3, 0, "none"), FALSE);
        EXPECT_EQ(list_item(dialog, LVM_SETITEMA, 0, 3, "none"), FALSE);
        EXPECT_EQ(list_item(dialog, LVM_SETITEMA, 2, 1, "caf\xe9"), TRUE);

        // Texts come back in UTF-8 whatever form they were given in, so the single byte e9 reads
        // as c3 a9. Cells that were not set are empty strings, not absent.
        const std::vector<std::vector<std::string>> rows = {
            {"alpha", "a\xc3\xa9", ""}, {"zeta", "", "z3"}, {"omega", "caf\xc3\xa9", ""}};
        EXPECT_EQ(list_rows(dialog, list), rows);

        auto* view = static_cast<QTableView*>(item_widget(dialog, list));
        const QHeaderView* header = view->horizontalHeader();
        EXPECT_TRUE(header->isVisible());
        // Qt's own sorting has to stay off. With it on, the view would reorder rows by itself, and
        // the indexes the program uses would no longer match.
        EXPECT_FALSE(view->isSortingEnabled());
        const QAbstractItemModel* model = view->model();
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QString("two"));
        EXPECT_EQ((std::vector<int>{header->sectionSize(0), header->sectionSize(1), header->sectionSize(2)}),
                  (std::vector<int>{40, 30, 70}));

        EXPECT_EQ(SendDlgItemMessageA(dialog, list, LVM_DELETEALLITEMS, 0, 0), TRUE);
        EXPECT_TRUE(list_rows(dialog, list).empty());
        EXPECT_EQ(header->sectionSize(2), 70);  // emptying keeps the columns
    });
}

namespace {

// The texts add_items gave, by lParam.
std::vector<std::string> texts_by_param;

// Gives row i the lParam 100 + i, so an lParam cannot be mistaken for a row number. The shared
// texts are replaced on each call, so the comparison knows only the list that was filled last.
void add_items(HWND dialog, const std::vector<std::string>& texts) {
    texts_by_param = texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = int(i);
        item.pszText = const_cast<char*>(texts[i].c_str());
        item.lParam = LPARAM(100 + i);
        SendDlgItemMessageA(dialog, list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// room is the buffer size told to the list view, not the real one. It must not exceed the 64 bytes
// of text. The buffer starts as "untouched", so a result with that word shows that nothing was
// written at all.
std::string item_text(HWND list_view, LPARAM index, int room = 64) {
    char text[64] = "untouched";
    LVITEMA item = {};
    item.pszText = text;
    item.cchTextMax = room;
    SendMessageA(list_view, LVM_GETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

// Walks the rows from 0 until LVM_GETITEMA answers FALSE for the one past the end, so an empty
// list gives an empty vector. The result is in row order.
std::vector<LPARAM> item_params(HWND dialog) {
    std::vector<LPARAM> params;
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    for (item.iItem = 0; SendDlgItemMessageA(dialog, list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
         ++item.iItem)
        params.push_back(item.lParam);
    return params;
}

// Turns each lParam back into an index: 102 looks up the third text. at() throws for an lParam
// that add_items did not give, so a sort that passes anything else does not go unnoticed.
int CALLBACK by_text(LPARAM a, LPARAM b, LPARAM) {
    return texts_by_param.at(std::size_t(a - 100)).compare(texts_by_param.at(std::size_t(b - 100)));
}
// Contradicts itself, since it says a is before b and b is before a. Handed to std::sort as an
// ordering, that would be undefined behaviour, so the layer's sort has to cope with answers that
// form no order.
int CALLBACK always_less(LPARAM, LPARAM, LPARAM) { return -1; }
// Answers -1, 0 or 1, and may answer differently when asked about the same pair again.
int CALLBACK at_random(LPARAM, LPARAM, LPARAM) { return std::rand() % 3 - 1; }
// Empties the very list that is being sorted, from inside the comparison. It finds the list
// through the third argument, which is the wParam of LVM_SORTITEMS.
int CALLBACK emptying(LPARAM, LPARAM, LPARAM list_view) {
    SendMessageA(reinterpret_cast<HWND>(list_view), LVM_DELETEALLITEMS, 0, 0);
    return -1;
}

// wParam of LVM_SORTITEMS is handed to the comparison untouched. Passing the list's own handle is
// what lets emptying reach it; the other comparisons ignore it.
LRESULT sort_with(HWND dialog, PFNLVCOMPARE compare) {
    const HWND list_view = GetDlgItem(dialog, list);
    return SendMessageA(list_view, LVM_SORTITEMS, WPARAM(list_view), reinterpret_cast<LPARAM>(compare));
}

// Needs at least one column, since row[0] is read without a check.
std::vector<std::string> first_column(HWND dialog) {
    std::vector<std::string> out;
    for (const auto& row : list_rows(dialog, list)) out.push_back(row[0]);
    return out;
}

}  // namespace

TEST_F(Layer, ListViewSortsByTheOwnersComparisonOfItemParams) {
    run([&](HWND dialog) {
        add_column(dialog, 0, "n", 40);
        // The items get the lParams 100 to 104 in this order, and "a" appears twice, as 101 and
        // 103, so that the sort's treatment of equal keys can be seen.
        add_items(dialog, {"c", "a", "b", "a", "abc"});
        const HWND list_view = GetDlgItem(dialog, list);
        // Row 4 holds "abc". Room for 3 leaves two characters and the terminator, and room for 0
        // leaves no place even for a terminator, so the buffer keeps its old content. A row that
        // does not exist gives an empty text instead.
        EXPECT_EQ(item_text(list_view, 4, 3), "ab");  // cut to its room
        EXPECT_EQ(item_text(list_view, 4, 0), "untouched");
        EXPECT_EQ(item_text(list_view, 9), "");
        EXPECT_EQ(SendMessageA(list_view, LVM_GETITEMCOUNT, 0, 0), 5);
        EXPECT_EQ(sort_with(dialog, by_text), TRUE);
        EXPECT_EQ(first_column(dialog), (std::vector<std::string>{"a", "a", "abc", "b", "c"}));
        // lParams go with their items; equal keys keep their order.
        EXPECT_EQ(item_params(dialog), (std::vector<LPARAM>{101, 103, 104, 102, 100}));

        // Whatever a comparison answers, the items stay the same ones.
        for (PFNLVCOMPARE compare : {always_less, at_random}) {
            sort_with(dialog, compare);
            // The order after such a sort is not predictable, so the lParams are put in order
            // before comparing. This still catches an item that was lost or doubled.
            std::vector<LPARAM> params = item_params(dialog);
            std::sort(params.begin(), params.end());
            EXPECT_EQ(params, (std::vector<LPARAM>{100, 101, 102, 103, 104}));
        }
        // A comparison that changes the list stops the sort; nothing is read past the end.
        EXPECT_EQ(sort_with(dialog, emptying), FALSE);
        EXPECT_TRUE(list_rows(dialog, list).empty());
        // The list was emptied by the previous sort. Sorting nothing counts as success, unlike the
        // sort that was broken off.
        EXPECT_EQ(sort_with(dialog, by_text), TRUE);  // nothing to sort
    });
}

TEST_F(Layer, SortingKeepsTheSelectionWithItsItems) {
    run([&](HWND dialog) {
        add_column(dialog, 0, "n", 40);
        add_items(dialog, {"c", "a", "b"});
        // Changes to the list reach the Qt model later, in one go. Pending events are let through
        // first, so that row 0 exists in the view when it is selected.
        QApplication::processEvents();
        auto* view = static_cast<QTableView*>(item_widget(dialog, list));
        view->selectRow(0);  // "c"
        sort_with(dialog, by_text);
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        // The order becomes a, b, c, so the selected "c" moves from row 0 to row 2. A selection
        // kept by row number would now be on "a".
        EXPECT_EQ(selected[0].row(), 2);
        EXPECT_EQ(selected[0].data().toString(), QString("c"));
    });
}

TEST_F(Layer, HeaderClicksNotifyTheOwnerWhichSetsTheSortMark) {
    run([&](HWND dialog) {
        add_column(dialog, 0, "one", 40);
        add_column(dialog, 1, "two", 50);
        QApplication::processEvents();
        QHeaderView* header = static_cast<QTableView*>(item_widget(dialog, list))->horizontalHeader();
        // Aims at the middle of a section in viewport coordinates. A click near an edge could be
        // taken as the start of a resize rather than as a click.
        const auto click_section = [&](int section) {
            const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        // Clicks the second column first, so the recorded order 1, 0 also shows that the sub-item
        // is the column clicked and not a running number.
        click_section(1);
        click_section(0);
        EXPECT_EQ(proc_.notifications, (std::vector<std::tuple<UINT_PTR, UINT, int>>{
                                           {list, LVN_COLUMNCLICK, 1}, {list, LVN_COLUMNCLICK, 0}}));
        EXPECT_FALSE(header->isSortIndicatorShown());  // a click alone marks nothing

        const HWND header_window =
            reinterpret_cast<HWND>(SendDlgItemMessageA(dialog, list, LVM_GETHEADER, 0, 0));
        ASSERT_NE(header_window, nullptr);
        // The format is read before it is written, and the same structure goes back each time.
        // Only the two sort bits change, so the other format bits, such as the alignment, keep
        // what the header reported.
        HDITEMA item = {};
        item.mask = HDI_FORMAT;
        EXPECT_EQ(SendMessageA(header_window, HDM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item)), TRUE);
        EXPECT_EQ(item.fmt & (HDF_SORTUP | HDF_SORTDOWN), 0);
        item.fmt |= HDF_SORTDOWN;
        EXPECT_EQ(SendMessageA(header_window, HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&item)), TRUE);
        // There are two columns, so index 2 is one past the last and must be refused without
        // disturbing the mark just set on column 1.
        EXPECT_EQ(SendMessageA(header_window, HDM_SETITEMA, 2, reinterpret_cast<LPARAM>(&item)), FALSE);
        EXPECT_TRUE(header->isSortIndicatorShown());
        // Qt's styles point its ascending mark down, as HDF_SORTDOWN does.
        EXPECT_EQ(header->sortIndicatorSection(), 1);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
        click_section(1);  // the owner, not the header, moves the mark
        EXPECT_EQ(header->sortIndicatorSection(), 1);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // The two sort bits are swapped, not added to each other, so the header is told of one
        // direction at a time.
        item.fmt = (item.fmt & ~HDF_SORTDOWN) | HDF_SORTUP;
        SendMessageA(header_window, HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // With neither bit left, the mark disappears altogether and does not fall back to a
        // default direction.
        item.fmt &= ~HDF_SORTUP;
        SendMessageA(header_window, HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&item));
        EXPECT_FALSE(header->isSortIndicatorShown());
    });
}

TEST_F(Layer, ListChangesWithinOneMessageReachTheViewOnce) {
    int resets = 0;
    run([&](HWND dialog) {
        add_column(dialog, 0, "n", 40);
        // Lets the reset caused by add_column pass before counting starts, so the counter sees
        // only what follows.
        QApplication::processEvents();
        const QAbstractItemModel* model = static_cast<QTableView*>(item_widget(dialog, list))->model();
        QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        SendDlgItemMessageA(dialog, list, LVM_DELETEALLITEMS, 0, 0);
        for (int i = 0; i < 100000; ++i) list_item(dialog, LVM_INSERTITEMA, i, 0, "row");
        // 100001 changes have been made and the model has announced none yet, since control has
        // not gone back to the event loop. Reading the rows below brings them all through as a
        // single reset. One reset per insertion would make filling a long list very slow.
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(list_rows(dialog, list).size(), 100000u);
        EXPECT_EQ(resets, 1);
        SendDlgItemMessageA(dialog, list, LVM_DELETEALLITEMS, 0, 0);
        EXPECT_TRUE(list_rows(dialog, list).empty());
    });
}

// How a program fills a long list: repainting off, the count announced, the
// rows, repainting on and one invalidation.
TEST_F(Layer, RedrawOffWhileFillingAndTheItemCountIsOnlyAHint) {
    run([&](HWND dialog) {
        add_column(dialog, 0, "n", 40);
        add_column(dialog, 1, "m", 40);
        const HWND list_window = GetDlgItem(dialog, list);
        QWidget* view = item_widget(dialog, list);
        // Turning redraw off maps to the widget's updatesEnabled flag. While it is off, the rows
        // can still be inserted, set and read.
        EXPECT_EQ(SendMessageA(list_window, WM_SETREDRAW, FALSE, 0), 0);
        EXPECT_FALSE(view->updatesEnabled());
        // The announced count reserves room and nothing more: 1000 leaves the list empty. A later
        // 1 is less than the three rows held and removes none of them.
        EXPECT_EQ(SendMessageA(list_window, LVM_SETITEMCOUNT, 1000, 0), TRUE);
        EXPECT_EQ(SendMessageA(list_window, LVM_SETITEMCOUNT, WPARAM(1) << 40, 0), FALSE);  // no such room
        EXPECT_TRUE(list_rows(dialog, list).empty());                                       // room, not rows
        for (int i = 0; i < 3; ++i) EXPECT_EQ(list_item(dialog, LVM_INSERTITEMA, i, 0, "row"), i);
        EXPECT_EQ(list_item(dialog, LVM_SETITEMA, 2, 1, "last"), TRUE);
        EXPECT_EQ(SendMessageA(list_window, LVM_SETITEMCOUNT, 1, 0), TRUE);  // fewer than held: rows stay
        EXPECT_EQ(SendMessageA(list_window, WM_SETREDRAW, TRUE, 0), 0);
        EXPECT_TRUE(view->updatesEnabled());
        EXPECT_EQ(InvalidateRect(list_window, nullptr, TRUE), TRUE);
        // The address of the fixture's record is not null but is no window either. The layer has
        // to recognise its own handles instead of following whatever pointer it is given.
        EXPECT_EQ(InvalidateRect(reinterpret_cast<HWND>(&proc_), nullptr, TRUE), FALSE);  // not a window
        const std::vector<std::vector<std::string>> rows = {{"row", ""}, {"row", ""}, {"row", "last"}};
        EXPECT_EQ(list_rows(dialog, list), rows);
    });
}

TEST_F(Layer, WindowTextsKeepTheirBytesAndShowNonUtf8AsLatin1) {
    run([&](HWND dialog) {
        char text[32];
        // The result counts characters without the terminator: 5 for the caption "Layer".
        EXPECT_EQ(GetWindowTextA(dialog, text, sizeof text), 5);
        EXPECT_STREQ(text, "Layer");

        HWND box = GetDlgItem(dialog, edit);
        auto* line = static_cast<QLineEdit*>(win32qt::widget_of(box));
        // The byte e9 alone is not valid UTF-8. The edit box shows it decoded as Latin-1, yet the
        // bytes that were set are what GetWindowTextA gives back, so the length is 4 and not the 5
        // of the UTF-8 form.
        ASSERT_TRUE(SetWindowTextA(box, "caf\xe9"));
        EXPECT_EQ(line->text(), QString::fromUtf8("caf\xc3\xa9"));
        EXPECT_EQ(GetWindowTextA(box, text, sizeof text), 4);
        EXPECT_STREQ(text, "caf\xe9");               // the same bytes back
        EXPECT_EQ(GetWindowTextA(box, text, 3), 2);  // room for two and the terminator
        EXPECT_STREQ(text, "ca");
        // Room for one byte holds only the terminator: the text is cut to empty and the count is
        // 0.
        EXPECT_EQ(GetWindowTextA(box, text, 1), 0);
        EXPECT_STREQ(text, "");
        constexpr UINT wm_gettext = 0x000D;  // sent directly, with no room: nothing written
        text[0] = 'k';
        EXPECT_EQ(SendMessageA(box, wm_gettext, 0, reinterpret_cast<LPARAM>(text)), 0);
        EXPECT_EQ(text[0], 'k');
        // A null buffer with a size that is not zero also gives 0, and nothing is written through
        // the pointer.
        EXPECT_EQ(SendMessageA(box, wm_gettext, sizeof text, 0), 0);

        QTest::keyClicks(line, "x");  // typed: the text is the user's, in UTF-8
        // After typing, the original bytes no longer describe the text, so it is encoded anew: c,
        // a, f, the two bytes c3 a9 and x make 6.
        EXPECT_EQ(GetWindowTextA(box, text, sizeof text), 6);
        EXPECT_STREQ(text, "caf\xc3\xa9x");

        // An id that no control has gives a null handle, and a message sent to that id or a text
        // asked of a null handle gives 0 instead of failing.
        EXPECT_EQ(GetDlgItem(dialog, 12345), nullptr);
        EXPECT_EQ(GetWindowTextA(nullptr, text, sizeof text), 0);
        EXPECT_EQ(SendDlgItemMessageA(dialog, 12345, BM_GETCHECK, 0, 0), 0);
    });
    // Typing sent the edit's change notifications.
    bool changed = false;
    for (const Recorded& m : proc_.messages) {
        if (m.message == WM_COMMAND && LOWORD(m.wparam) == edit && HIWORD(m.wparam) == EN_CHANGE)
            changed = true;
    }
    EXPECT_TRUE(changed);
}

TEST(LayerReports, WhatTheLayerDoesNotDoIsReported) {
    // Created before the dialog, because much of what is expected is reported while the controls
    // are being built from the template.
    LayerReports reports;
    run_dialog(
        201, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return TRUE; },
        [](HWND dialog) {
            constexpr UINT unknown = 0x0400;
            // An unknown message is answered with 0 and noted. The caller sees no error, so the
            // report is the only trace that something was left undone.
            EXPECT_EQ(SendMessageA(dialog, unknown, 0, 0), 0);
            EXPECT_EQ(SendDlgItemMessageA(dialog, 20, unknown, 0, 0), 0);
            EXPECT_EQ(SendDlgItemMessageA(dialog, 22, BM_GETCHECK, 0, 0), 0);
            LVCOLUMNA column = {};
            // The bits combine to 1 + 4 + 16 = 0x15, the value in the report. The column is still
            // inserted, at index 0: an unsupported bit is reported and the rest is carried out.
            column.mask = LVCF_FMT | LVCF_TEXT | 0x0010;  // and an image
            column.fmt = 0x0800;
            column.pszText = const_cast<char*>("c");
            EXPECT_EQ(
                SendDlgItemMessageA(dialog, 23, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)), 0);
            LVITEMA item = {};
            // The bits combine to 0x3. The same structure is used to insert and then to set, which
            // is why that report appears twice in the expected list.
            item.mask = LVIF_TEXT | 0x0002;  // and an image
            item.pszText = const_cast<char*>("row");
            EXPECT_EQ(SendDlgItemMessageA(dialog, 23, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)),
                      0);
            EXPECT_EQ(SendDlgItemMessageA(dialog, 23, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)),
                      TRUE);
            // What the layer does is not reported.
            char text[8];
            EXPECT_EQ(GetWindowTextA(GetDlgItem(dialog, 21), text, sizeof text), 1);
            EXPECT_TRUE(SetWindowTextA(GetDlgItem(dialog, 22), "t"));
            EXPECT_EQ(SendDlgItemMessageA(dialog, 24, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        });
    // Order matters. The first eleven entries come from opening the dialog, the dialog itself
    // first and then its controls by id. The seven after them come from the messages, in the order
    // they were sent. The last three calls of the lambda add nothing.
    const std::vector<std::string> expected = {
        "dialog 0: style 0x00000800",
        "dialog 0: menu",
        "dialog 0: window class",
        "EDIT 20: style 0x00000004",
        "EDIT 20: no ES_AUTOHSCROLL",
        "STATIC 21: style 0x00000100",
        "control 22: class NOSUCHCLASS, style 0x50010000",
        "SysListView32 23: list view type 3",
        "SysListView32 23: style 0x00000008",
        "BUTTON 24: style 0x00008000",
        "BUTTON 25: class BUTTON, style 0x50000008",
        "dialog 0: message 0x0400",
        "EDIT 20: message 0x0400",
        "control 22: message 0x00f0",
        "SysListView32 23: column mask 0x15",
        "SysListView32 23: column format 0x800",
        "SysListView32 23: item mask 0x3",
        "SysListView32 23: item mask 0x3",
    };
    EXPECT_EQ(reports.seen, expected);
}

TEST_F(Layer, ACheckedRadioButtonIsATabStopAndTheUncheckedOnesOfItsGroupAreNot) {
    const std::vector<int> ids = {edit, push, radio_a, radio_b, radio_c, check, other_radio, list};
    std::vector<int> order;
    run([&](HWND dialog) {
        SendDlgItemMessageA(dialog, other_radio, BM_SETCHECK, BST_UNCHECKED,
                            0);  // its template tab stop goes
        // Tab must now stop at c, although the template gave the stop to a. The stop follows the
        // check within the group, and other_radio, unchecked and alone, has none.
        click(dialog, radio_c);  // unchecks a and b: a loses its template tab stop
        // The click left the focus on radio_c. Starting again from edit makes the five presses a
        // full round of the remaining stops.
        item_widget(dialog, edit)->setFocus();
        for (int i = 0; i < 5; ++i) {
            key(dialog, focused_id(dialog, ids), Qt::Key_Tab);
            order.push_back(focused_id(dialog, ids));
        }
    });
    EXPECT_EQ(order, (std::vector<int>{push, radio_c, check, list, edit}));
}

TEST_F(Layer, ButtonsTakeAClickAnywhereOnTheirRectangle) {
    run([&](HWND dialog) {
        for (int id : {radio_b, check}) {
            QWidget* button = item_widget(dialog, id);
            // Two pixels inside the right edge, where a label shorter than its control has already
            // ended. The whole rectangle has to count as the button, not just the mark and its
            // text.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 2, button->height() / 2));
            EXPECT_TRUE(checked(dialog, id)) << id;
            EXPECT_EQ(focused_id(dialog, {id}), id);
        }
    });
}

namespace {

// One edit-key case: the keys on "rec/*.rec" with all of it selected, as
// after Tab; then the text and the selection.
struct EditCase {
    const char* name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char* text;
    // Besides real selections this is how a case shows where the caret stood: many end with
    // Shift+End or Shift+Home, which select from the caret to that end. A selected "c" after
    // Shift+End means that the caret was just before the last character.
    const char* selected;
};

}  // namespace

// What a Windows edit control does with these keys, as our .exe shows under Wine.
TEST_F(Layer, EditBoxesAnswerTheKeysAsAWindowsEditControlDoes) {
    constexpr Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                    ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
    // Each case starts with the whole text selected and the caret at its end. In the first, Left
    // goes from position 9 to 8, because it moves on from the caret and does not jump to the start
    // of the selection. Shift+End then selects the one character left, "c".
    const EditCase cases[] = {
        {"Left moves on from the caret", {{Qt::Key_Left, none}, {Qt::Key_End, shift}}, "rec/*.rec", "c"},
        {"Up is Left", {{Qt::Key_End, none}, {Qt::Key_Up, none}, {Qt::Key_End, shift}}, "rec/*.rec", "c"},
        {"Down is Right",
         {{Qt::Key_Home, none}, {Qt::Key_Down, none}, {Qt::Key_Down, none}, {Qt::Key_End, shift}},
         "rec/*.rec",
         "c/*.rec"},
        {"Shift+Home from the caret at the end", {{Qt::Key_Home, shift}}, "rec/*.rec", ""},
        {"Shift+Left", {{Qt::Key_Left, shift}}, "rec/*.rec", "rec/*.re"},
        {"words break after /",
         {{Qt::Key_End, none}, {Qt::Key_Left, ctrl}, {Qt::Key_End, shift}},
         "rec/*.rec",
         "*.rec"},
        {"Ctrl+Right",
         {{Qt::Key_Home, none}, {Qt::Key_Right, ctrl}, {Qt::Key_Home, shift}},
         "rec/*.rec",
         "rec/"},
        {"Ctrl+Shift+Left", {{Qt::Key_End, none}, {Qt::Key_Left, ctrl | shift}}, "rec/*.rec", "*.rec"},
        {"Ctrl+Home is Home",
         {{Qt::Key_End, none}, {Qt::Key_Home, ctrl}, {Qt::Key_End, shift}},
         "rec/*.rec",
         "rec/*.rec"},
        {"Ctrl+A selects all", {{Qt::Key_End, none}, {Qt::Key_A, ctrl}}, "rec/*.rec", "rec/*.rec"},
        {"Shift+Home after Ctrl+A selects nothing",
         {{Qt::Key_End, none}, {Qt::Key_A, ctrl}, {Qt::Key_Home, shift}},
         "rec/*.rec",
         ""},
        {"Alt+R types nothing", {{Qt::Key_End, none}, {Qt::Key_R, alt}}, "rec/*.rec", ""},
        {"Ctrl+Backspace deletes nothing", {{Qt::Key_End, none}, {Qt::Key_Backspace, ctrl}}, "rec/*.rec", ""},
        {"Ctrl+Delete deletes to the end",
         {{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Delete, ctrl}},
         "r",
         ""},
        {"Delete", {{Qt::Key_Home, none}, {Qt::Key_Delete, none}, {Qt::Key_Delete, none}}, "c/*.rec", ""},
        {"typing is undone at once",
         {{Qt::Key_End, none}, {Qt::Key_A, none}, {Qt::Key_B, none}, {Qt::Key_Z, ctrl}},
         "rec/*.rec",
         ""},
        {"a second undo redoes, what it puts back selected",
         {{Qt::Key_End, none},
          {Qt::Key_A, none},
          {Qt::Key_Home, none},
          {Qt::Key_B, none},
          {Qt::Key_Z, ctrl},
          {Qt::Key_Z, ctrl}},
         "brec/*.reca",
         "b"},
        {"Ctrl+Y redoes nothing",
         {{Qt::Key_X, none}, {Qt::Key_Z, ctrl}, {Qt::Key_Y, ctrl}},
         "rec/*.rec",
         "rec/*.rec"},
        {"Backspace after typing is undone alone",
         {{Qt::Key_End, none},
          {Qt::Key_A, none},
          {Qt::Key_B, none},
          {Qt::Key_Backspace, none},
          {Qt::Key_Z, ctrl}},
         "rec/*.recab",
         "b"},
        {"Backspaces one after another are undone together",
         {{Qt::Key_End, none}, {Qt::Key_Backspace, none}, {Qt::Key_Backspace, none}, {Qt::Key_Z, ctrl}},
         "rec/*.rec",
         "ec"},
        {"Delete on from a Backspace joins it",
         {{Qt::Key_End, none},
          {Qt::Key_Left, none},
          {Qt::Key_Backspace, none},
          {Qt::Key_Delete, none},
          {Qt::Key_Z, ctrl}},
         "rec/*.rec",
         "ec"},
        {"typing where Backspace deleted joins it",
         {{Qt::Key_End, none}, {Qt::Key_Backspace, none}, {Qt::Key_X, none}, {Qt::Key_Z, ctrl}},
         "rec/*.rec",
         "c"},
        {"typing on from where it stopped joins the run",
         {{Qt::Key_End, none},
          {Qt::Key_A, none},
          {Qt::Key_Left, none},
          {Qt::Key_Right, none},
          {Qt::Key_B, none},
          {Qt::Key_Z, ctrl}},
         "rec/*.rec",
         ""},
        {"typing elsewhere starts a new step",
         {{Qt::Key_End, none}, {Qt::Key_A, none}, {Qt::Key_Home, none}, {Qt::Key_B, none}, {Qt::Key_Z, ctrl}},
         "rec/*.reca",
         ""},
        {"Shift+Delete with nothing selected deletes backwards",
         {{Qt::Key_End, none}, {Qt::Key_Delete, shift}},
         "rec/*.re",
         ""},
        {"Shift+Delete cuts a selection",
         {{Qt::Key_End, none}, {Qt::Key_Left, shift}, {Qt::Key_Delete, shift}},
         "rec/*.re",
         ""},
    };
    run([&](HWND dialog) {
        auto* line = static_cast<QLineEdit*>(item_widget(dialog, edit));
        for (const EditCase& c : cases) {
            // Each case gets the text afresh, so edits from the case before do not carry over.
            SetWindowTextA(GetDlgItem(dialog, edit), "rec/*.rec");
            // The focus has to leave the edit box and come back by keyboard, because arriving by
            // Tab or Shift+Tab is what selects the whole text. The assertion below holds each case
            // to that starting point.
            item_widget(dialog, push)->setFocus();
            key(dialog, push, Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_EQ(line->selectedText(), QString("rec/*.rec"));
            for (const auto& [k, modifiers] : c.keys) key(dialog, edit, k, modifiers);
            EXPECT_EQ(line->text(), QString(c.text)) << c.name;
            EXPECT_EQ(line->selectedText(), QString(c.selected)) << c.name;
        }
    });
}

// Shift+Delete copies only what it cuts; with nothing selected it deletes
// the character before the caret and leaves the clipboard alone.
TEST_F(Layer, ShiftDeleteCopiesASelectionOnly) {
    run([&](HWND dialog) {
        SetWindowTextA(GetDlgItem(dialog, edit), "rec/*.rec");
        auto* line = static_cast<QLineEdit*>(item_widget(dialog, edit));
        line->setFocus();
        // A known text on the clipboard, so that an unwanted copy would show as a change.
        QApplication::clipboard()->setText("before");
        key(dialog, edit, Qt::Key_End);
        key(dialog, edit, Qt::Key_Delete, Qt::ShiftModifier);
        EXPECT_EQ(line->text(), QString("rec/*.re"));
        EXPECT_EQ(QApplication::clipboard()->text(), QString("before"));
        key(dialog, edit, Qt::Key_Left, Qt::ShiftModifier);
        key(dialog, edit, Qt::Key_Delete, Qt::ShiftModifier);
        EXPECT_EQ(line->text(), QString("rec/*.r"));
        EXPECT_EQ(QApplication::clipboard()->text(), QString("e"));
    });
}

// Only the left button moves the focus to an edit box or a button; the
// middle button pastes nothing (Windows has no selection to paste).
TEST_F(Layer, OnlyTheLeftButtonFocusesAControl) {
    run([&](HWND dialog) {
        SetWindowTextA(GetDlgItem(dialog, edit), "text");
        const std::vector<int> ids = {edit, push, check};
        item_widget(dialog, push)->setFocus();
        // Fills the separate selection clipboard, from which QLineEdit pastes on a middle click
        // where the platform has one. Left empty, a paste could happen without changing the text,
        // and the test would prove little.
        QGuiApplication::clipboard()->setText("selection", QClipboard::Selection);
        QTest::mouseClick(item_widget(dialog, edit), Qt::MiddleButton);
        QTest::mouseClick(item_widget(dialog, check), Qt::MiddleButton);
        QTest::mouseClick(item_widget(dialog, check), Qt::RightButton);
        // Three presses with other buttons have moved the focus nowhere, and the check box has not
        // toggled either. The left clicks that follow show that the same controls do respond.
        EXPECT_EQ(focused_id(dialog, ids), push);
        EXPECT_FALSE(checked(dialog, check));
        char text[16];
        GetWindowTextA(GetDlgItem(dialog, edit), text, sizeof text);
        EXPECT_STREQ(text, "text");
        click(dialog, check);
        EXPECT_EQ(focused_id(dialog, ids), check);
        click(dialog, edit);
        EXPECT_EQ(focused_id(dialog, ids), edit);
    });
}

TEST_F(Layer, ADoubleClickPastTheTextSelectsTheLastWord) {
    run([&](HWND dialog) {
        SetWindowTextA(GetDlgItem(dialog, edit), "rec/*.rec");
        auto* line = static_cast<QLineEdit*>(item_widget(dialog, edit));
        // Three pixels inside the right edge, well past this short text. As words break after the
        // slash, the last word is "*.rec" and not just "rec".
        QTest::mouseDClick(line, Qt::LeftButton, {}, QPoint(line->width() - 3, line->height() / 2));
        EXPECT_EQ(line->selectedText(), QString("*.rec"));
    });
}

TEST_F(Layer, ListKeysMoveByRowsHomeAndEndGoToTheEndsAndNothingIsCopied) {
    run([&](HWND dialog) {
        add_column(dialog, 0, "name", 40);
        add_column(dialog, 1, "level", 40);
        // Two names start with b and none of the second-column texts starts with anything else, so
        // a type-ahead that looked at the wrong column, or at the current one, would find a
        // different row.
        const char* names[] = {"alpha", "beta", "bravo", "delta"};
        for (int i = 0; i < 4; ++i) {
            list_item(dialog, LVM_INSERTITEMA, i, 0, names[i]);
            list_item(dialog, LVM_SETITEMA, i, 1, "b-level");
        }
        QApplication::processEvents();
        auto* view = static_cast<QTableView*>(item_widget(dialog, list));
        view->setFocus();
        // Row and column are compared together, because a move to another column would be as wrong
        // as one to another row.
        const auto current = [view] {
            return std::pair(view->currentIndex().row(), view->currentIndex().column());
        };
        key(dialog, list, Qt::Key_Home);
        key(dialog, list, Qt::Key_Down);
        key(dialog, list, Qt::Key_Right);  // scrolls; the row stays, and so does the column
        EXPECT_EQ(current(), std::pair(1, 0));
        key(dialog, list, Qt::Key_End);
        EXPECT_EQ(current(), std::pair(3, 0));
        // Extends the selection from row 3 up to row 0, so all four rows are selected while the
        // current one is the first.
        key(dialog, list, Qt::Key_Home, Qt::ShiftModifier);
        EXPECT_EQ(current(), std::pair(0, 0));
        EXPECT_EQ(view->selectionModel()->selectedRows().size(), 4);
        key(dialog, list, Qt::Key_End);
        // The search starts from the last row and has to wrap round to the top. It finds "beta" in
        // row 1, ahead of "bravo" in row 2.
        key(dialog, list, Qt::Key_B);  // type-ahead looks at the first column
        EXPECT_EQ(current(), std::pair(1, 0));
        QApplication::clipboard()->setText("before");
        // Qt's item views copy the current cell on Ctrl+C by themselves, so the layer has to hold
        // that back.
        key(dialog, list, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QString("before"));
    });
}

namespace {

// The texts and states of a menu's items, separators left out.
std::vector<std::pair<std::string, bool>> menu_items(const QMenu* menu) {
    std::vector<std::pair<std::string, bool>> items;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) items.push_back({action->text().toStdString(), action->isEnabled()});
    }
    return items;
}

// Gives null when no popup is open, and also when the popup is something other than a menu.
QMenu* open_menu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

}  // namespace

// Alt+Space opens the window menu of a dialog that cannot be sized. Its
// Escape closes it into menu mode, where keys go to the menu (a letter
// reaches no control, Down opens it again) until a second Escape; the dialog
// stays open throughout. Close is the close box.
TEST_F(Layer, AltSpaceOpensTheWindowMenuWhoseEscapeLeavesMenuMode) {
    std::vector<std::pair<int, int>> commands_before_close;
    run([&](HWND dialog) {
        SetWindowTextA(GetDlgItem(dialog, edit), "");
        auto* line = static_cast<QLineEdit*>(item_widget(dialog, edit));
        line->setFocus();
        key(dialog, edit, Qt::Key_Space, Qt::AltModifier);
        QMenu* menu = open_menu();
        ASSERT_NE(menu, nullptr);
        const std::vector<std::pair<std::string, bool>> items = {
            {"&Restore", false},  {"&Move", true},      {"&Size", false},
            {"Mi&nimize", false}, {"Ma&ximize", false}, {"&Close\tAlt+F4", true},
        };
        EXPECT_EQ(menu_items(menu), items);
        // Closes the popup only. The X that follows is sent to the edit box but must not appear
        // there, because keys still belong to the menu until the next Escape, after which Y is
        // typed as usual.
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(open_menu(), nullptr);
        key(dialog, edit, Qt::Key_X);
        EXPECT_EQ(line->text(), QString());
        key(dialog, edit, Qt::Key_Down);
        menu = open_menu();
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, Qt::Key_Escape);
        key(dialog, edit, Qt::Key_Escape);
        key(dialog, edit, Qt::Key_Y);
        EXPECT_EQ(line->text(), QString("y"));
        EXPECT_TRUE(win32qt::widget_of(dialog)->isVisible());
        // Copied before Close is chosen, so that the opening, the Escapes and the swallowed keys
        // can be shown to have sent no command of their own.
        commands_before_close = proc_.commands();

        key(dialog, edit, Qt::Key_Space, Qt::AltModifier);
        menu = open_menu();
        ASSERT_NE(menu, nullptr);
        // C is the mnemonic of Close. Choosing it gives the same IDCANCEL as the close box, and it
        // is the only command of the whole test.
        QTest::keyClick(menu, Qt::Key_C);
        EXPECT_EQ(open_menu(), nullptr);
    });
    EXPECT_TRUE(commands_before_close.empty());
    EXPECT_EQ(proc_.commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

// The window menu's Move: the arrows move the dialog, Enter keeps it there,
// Escape moves it back; keys reach no control meanwhile.
TEST_F(Layer, TheWindowMenusMoveMovesTheDialogByTheArrowsUntilEnter) {
    run([&](HWND dialog) {
        SetWindowTextA(GetDlgItem(dialog, edit), "");
        QWidget* window = win32qt::widget_of(dialog);
        item_widget(dialog, edit)->setFocus();
        // Opens the window menu, starts Move by its mnemonic and then sends the keys to the edit
        // box, where the focus is. An ASSERT inside the lambda returns from the lambda alone, so
        // after a failure the test itself carries on.
        const auto move_by_keys = [&](std::vector<Qt::Key> keys) {
            key(dialog, edit, Qt::Key_Space, Qt::AltModifier);
            QMenu* menu = open_menu();
            ASSERT_NE(menu, nullptr);
            QTest::keyClick(menu, Qt::Key_M);
            for (Qt::Key k : keys) key(dialog, edit, k);
        };
        const QPoint start = window->pos();
        // Moves right and down, ignores the X and takes it all back with Escape. The empty edit
        // box later proves that this X did not reach it.
        move_by_keys({Qt::Key_Right, Qt::Key_Down, Qt::Key_X, Qt::Key_Escape});
        EXPECT_EQ(window->pos(), start);
        move_by_keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Up, Qt::Key_Return});
        // Only the direction is checked, since the size of one step is not fixed here: two steps
        // right make x positive and one up makes y negative.
        const QPoint moved = window->pos() - start;
        EXPECT_GT(moved.x(), 0);
        EXPECT_LT(moved.y(), 0);
        key(dialog, edit, Qt::Key_Y);  // moving has ended
        char text[8];
        GetWindowTextA(GetDlgItem(dialog, edit), text, sizeof text);
        EXPECT_STREQ(text, "y");
    });
    EXPECT_TRUE(proc_.commands().empty());
}

namespace {

// Sorted, because the selection model does not promise to list its rows from top to bottom.
std::vector<int> selected_rows(const QTableView* view) {
    std::vector<int> rows;
    for (const QModelIndex& row : view->selectionModel()->selectedRows()) rows.push_back(row.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A press, one move with the left button held and a release, on the list's rows.
void drag(QTableView* view, QPoint from, QPoint to) {
    QWidget* rows = view->viewport();
    QTest::mousePress(rows, Qt::LeftButton, {}, from);
    // Built by hand to say which button is held: a move changes no button, hence NoButton, while
    // LeftButton is in the set of pressed ones. Without it the view would take the move as mere
    // hovering.
    QMouseEvent move(QEvent::MouseMove, to, rows->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(rows, &move);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, to);
}

}  // namespace

// A drag that starts below the last row or on a row's other columns draws
// a selection rectangle: the rows it crosses are selected, whichever of
// their columns it covers. One from a first column selects that row alone.
TEST_F(Layer, ADragOffTheFirstColumnSelectsTheRowsItsRectangleCrosses) {
    run([&](HWND dialog) {
        add_column(dialog, 0, "name", 40);
        add_column(dialog, 1, "level", 60);
        add_items(dialog, {"a", "b", "c", "d"});
        QApplication::processEvents();
        auto* view = static_cast<QTableView*>(item_widget(dialog, list));
        const int height = view->rowHeight(0);
        const auto row_middle = [height](int x, int row) { return QPoint(x, row * height + height / 2); };
        // The first case starts at 5 row heights down, below the rows 0 to 3. If the view were too
        // short, that point would lie outside it and the case would test nothing.
        ASSERT_LT(5 * height, view->viewport()->height());  // room below the last row
        // The first column is 40 wide and the second 60, so x = 70 falls in the second and x = 10
        // in the first.
        const int other_column = 70, first_column = 10;
        const struct {
            const char* name;
            QPoint from, to;
            std::vector<int> selected;
        } cases[] = {
            {"up from below the last row",
             QPoint(other_column, 5 * height),
             row_middle(other_column, 1),
             {1, 2, 3}},
            {"down over another column", row_middle(other_column, 0), row_middle(other_column, 2), {0, 1, 2}},
            {"into the first column", row_middle(other_column, 3), row_middle(first_column, 2), {2, 3}},
            {"from a first column", row_middle(first_column, 0), row_middle(first_column, 2), {0}},
            {"a press that hardly moves", row_middle(other_column, 1), row_middle(other_column + 1, 1), {}},
        };
        for (const auto& c : cases) {
            // Selects row 3 before each drag, so a drag must replace the old selection and not add
            // to it. The press that moves by one pixel must leave nothing selected.
            view->selectionModel()->select(view->model()->index(3, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            drag(view, c.from, c.to);
            EXPECT_EQ(selected_rows(view), c.selected) << c.name;
        }
    });
}

// Ctrl with the keypad's plus fits every column to its widest text; the
// plus of the main keys does nothing.
TEST_F(Layer, CtrlKeypadPlusFitsEveryColumnToItsWidestText) {
    run([&](HWND dialog) {
        // One column is too narrow for its text and the other far too wide, so fitting has to
        // widen the first and shrink the second.
        add_column(dialog, 0, "name", 30);
        add_column(dialog, 1, "level", 200);
        add_items(dialog, {"a rather long name", "b"});
        list_item(dialog, LVM_SETITEMA, 1, 1, "xy");
        QApplication::processEvents();
        auto* view = static_cast<QTableView*>(item_widget(dialog, list));
        const QHeaderView* header = view->horizontalHeader();
        view->setFocus();
        // Without KeypadModifier this is the plus of the main keys, and both widths must stay as
        // they were.
        key(dialog, list, Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_EQ(header->sectionSize(0), 30);
        EXPECT_EQ(header->sectionSize(1), 200);
        key(dialog, list, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        const QFontMetrics metrics(view->font());
        const int name = metrics.horizontalAdvance("a rather long name"),
                  level = metrics.horizontalAdvance("xy");
        // The exact margin depends on the style, so the width is held between two bounds: more
        // than the text itself, and less than 20 pixels beyond it.
        EXPECT_GT(header->sectionSize(0), name);
        EXPECT_LT(header->sectionSize(0), name + 20);
        EXPECT_GT(header->sectionSize(1), level);
        EXPECT_LT(header->sectionSize(1), level + 20);
    });
}

// Type-ahead selects the row it finds alone, Shift held or not.
TEST_F(Layer, TypeAheadWithShiftSelectsTheRowFoundAlone) {
    run([&](HWND dialog) {
        add_column(dialog, 0, "name", 40);
        add_items(dialog, {"alpha", "beta", "gamma"});
        QApplication::processEvents();
        auto* view = static_cast<QTableView*>(item_widget(dialog, list));
        view->setFocus();
        key(dialog, list, Qt::Key_Home);
        // Row 0 is current beforehand. If Shift extended the selection here as it does with the
        // arrows, rows 0 to 2 would be selected instead of row 2 alone.
        key(dialog, list, Qt::Key_G, Qt::ShiftModifier);
        EXPECT_EQ(selected_rows(view), (std::vector<int>{2}));
    });
}

// A press on a header item that moves a little inside it before the release
// is a click: the owner hears of it.
TEST_F(Layer, AHeaderPressThatMovesInsideItsItemIsAClick) {
    run([&](HWND dialog) {
        add_column(dialog, 0, "one", 60);
        add_column(dialog, 1, "two", 60);
        QApplication::processEvents();
        QHeaderView* header = static_cast<QTableView*>(item_widget(dialog, list))->horizontalHeader();
        // Starts 20 pixels into the second column and ends at 24, well inside its 60, so press and
        // release fall on the same item although the mouse has moved.
        const QPoint from(header->sectionViewportPosition(1) + 20, header->height() / 2),
            to = from + QPoint(4, 1);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, header->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(header->viewport(), &move);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
        EXPECT_EQ(proc_.notifications,
                  (std::vector<std::tuple<UINT_PTR, UINT, int>>{{list, LVN_COLUMNCLICK, 1}}));
    });
}

TEST(LayerClipboard, CfTextLosesItsCrBeforeLfAndEachPieceReadsAsTheListShowsIt) {
    ASSERT_TRUE(OpenClipboard(nullptr));  // starts Qt when no test has yet
    ASSERT_TRUE(CloseClipboard());
    // The last bytes of the first line in the third case show why the text is decoded piece by
    // piece. "caf\xc3\xa9" is valid UTF-8 and is kept, while the next piece has a lone e9 and is
    // read as Latin-1. Decoded as a whole, the text would be Latin-1 throughout and the first
    // piece would come out garbled.
    const struct {
        const char* bytes;
        const char* text;  // UTF-8
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\r", "a\rb\r"},  // a CR without LF stays
        {"caf\xc3\xa9\t\xe9t\xe9\r\nNo\xebl\tx", "caf\xc3\xa9\t\xc3\xa9t\xc3\xa9\nNo\xc3\xabl\tx"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // CF_TEXT is ended by a zero byte, which must be part of the block. For the empty case
        // this makes a block of one byte.
        const std::size_t size = std::strlen(c.bytes) + 1;
        // The clipboard takes movable memory, which is a handle and not an address. It has to be
        // locked to be written and unlocked again before it is handed over.
        const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        ASSERT_NE(memory, nullptr);
        std::memcpy(GlobalLock(memory), c.bytes, size);
        GlobalUnlock(memory);
        ASSERT_TRUE(OpenClipboard(nullptr));
        // Clears the old content before the new is set, so a case cannot pass on what the case
        // before it left behind.
        EmptyClipboard();
        // On success the clipboard owns the block, so it is not freed here.
        EXPECT_NE(SetClipboardData(CF_TEXT, memory), nullptr);
        CloseClipboard();
        // Read through Qt after the clipboard has been closed, as another program's paste would
        // see it.
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.text);
    }
}
