// The program's dialog, driven through our layer over the sample rec files:
// opening, the filters, the commands, stat.txt, focus, and the layout.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "dialog/main_dialog.h"
#include "dialog/resource.h"
#include "support/dialog_driver.h"
#include "support/rec_writer.h"
#include "support/recording_sink.h"
#include "support/report_faults.h"
#include "support/temp_dir.h"
#include "win32qt/resources.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// What the sample files give with default options, in pass order, which is by name. Tests refer to
// these rows by index: 1, 2 and 5 are internal levels, 0, 3 and 4 external, and 0 and 5 are
// unfinished. A row added in the middle would shift the indexes in the tests below.
const Rows sample_rows = {
    {"duel.rec", "Duel.lev", "m", "not finished"},   {"duo_warmup.rec", "internal 7", "m", "1:00.00"},
    {"first_try.rec", "internal 1", "s", "0:27.47"}, {"forest.rec", "Forest.lev", "s", "1:08.68"},
    {"hour.rec", "Marathon.lev", "s", "60:00.00"},   {"last_level.rec", "internal 55", "s", "not finished"},
};

// One message box as the hook saw it. The texts are copied into strings, so they can be checked
// after the dialog has closed.
struct Box {
    std::string text, caption;
    UINT type;
};

// Each test gets its own copy of the sample files in a temporary folder that is also the current
// directory, so stat.txt lands there and no test sees another's report. Message boxes go to boxes_
// instead of the screen unless a test takes the hook away.
class MainDialog : public ::testing::Test {
protected:
    MainDialog() : cwd_(dir_.path()) {
        fs::copy(CLOCKR_EXAMPLES "/rec", dir_.path() / "rec");
        // Answers OK at once, so a box never waits for a user. The lambda keeps a pointer to this
        // fixture, which is why the destructor has to unset it.
        win32qt::set_message_box_hook([this](HWND, const char* text, const char* caption, UINT type) {
            boxes_.push_back({text, caption, type});
            return IDOK;
        });
    }
    // Without this a message box in a later test would append to the boxes_ of a destroyed
    // fixture.
    ~MainDialog() override { win32qt::set_message_box_hook(nullptr); }

    // drive runs while the dialog is open and may leave it open; the call still returns, with the
    // dialog's result. Files are therefore mostly checked after open, when the session is over.
    INT_PTR open(const std::function<void(HWND)>& drive) {
        return run_dialog(IDD_MAIN, main_dialog_proc, drive);
    }

    static Rows rows(HWND dialog) { return list_rows(dialog, IDC_LIST); }

    // Replaces the text through key events, as a user would type it. An empty text just leaves the
    // box empty. The cast is unchecked, so id must be that of an edit box.
    static void type(HWND dialog, int id, const char* text) {
        auto* line = static_cast<QLineEdit*>(item_widget(dialog, id));
        line->clear();
        QTest::keyClicks(line, text);
    }

    bool stat_txt_exists() const { return fs::exists(dir_.path() / "stat.txt"); }

    // Declared before cwd_, which is built from its path.
    TempDir dir_;
    CurrentDir cwd_;
    std::vector<Box> boxes_;
};

// Picks sample rows in the order of the given indexes, so it states an expected order as well as a
// subset: only({2, 1}) is first_try.rec, then duo_warmup.rec.
Rows only(std::initializer_list<int> indexes) {
    Rows out;
    for (int i : indexes) out.push_back(sample_rows[std::size_t(i)]);
    return out;
}

}  // namespace

TEST_F(MainDialog, OpensListingTheSampleRowsWithTheDefaults) {
    open([&](HWND dialog) {
        // The list is already filled here, with no click on Refresh: opening the dialog makes a
        // pass of its own.
        EXPECT_EQ(rows(dialog), sample_rows);
        EXPECT_TRUE(checked(dialog, IDC_ALL_LEVS));
        for (int id : {IDC_INTERNALS, IDC_EXTERNALS, IDC_INTERNAL, IDC_EXTERNAL, IDC_THREE_DIGITS})
            EXPECT_FALSE(checked(dialog, id)) << id;
        char pattern[260];
        GetWindowTextA(GetDlgItem(dialog, IDC_PATH_FILTER), pattern, sizeof pattern);
        EXPECT_STREQ(pattern, "rec/*.rec");
        EXPECT_EQ(win32qt::widget_of(dialog)->windowTitle(), QString("Korvo clockr"));

        auto* view = static_cast<QTableView*>(item_widget(dialog, IDC_LIST));
        const QHeaderView* header = view->horizontalHeader();
        std::vector<std::string> titles;
        std::vector<int> widths;
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            titles.push_back(view->model()->headerData(c, Qt::Horizontal).toString().toStdString());
            widths.push_back(header->sectionSize(c));
        }
        EXPECT_EQ(titles, (std::vector<std::string>{"rec file", "lev file", "s/m", "time"}));
        EXPECT_EQ(widths, (std::vector<int>{100, 100, 30, 70}));
        // The pass made on opening fills the list but writes no report.
        EXPECT_FALSE(stat_txt_exists());
        EXPECT_TRUE(view->updatesEnabled()) << "the pass left the list without repainting";
    });
}

TEST_F(MainDialog, AFilterTakesEffectOnRefresh) {
    // The cases show which box each filter reads. " +55x" skips the space, accepts the sign and
    // stops at the x, giving 55. The last case fills both boxes with values that would narrow the
    // list, and All levs ignores them.
    const struct {
        int radio;
        const char* number;
        const char* name;
        Rows expected;
    } cases[] = {
        {IDC_INTERNALS, "", "", only({1, 2, 5})},
        {IDC_EXTERNALS, "", "", only({0, 3, 4})},
        {IDC_INTERNAL, "", "", {}},  // an empty number box is level 0: none
        {IDC_INTERNAL, " +55x", "", only({5})},
        {IDC_INTERNAL, "263", "", only({1})},  // the low 8 bits: 7
        {IDC_EXTERNAL, "", "Forest.lev", only({3})},
        {IDC_ALL_LEVS, "1", "Duel.lev", sample_rows},
    };
    open([&](HWND dialog) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.radio) + " " + c.number + " " + c.name);
            // The radio button is set before the boxes are filled, and the expected rows hold only
            // if typing does not change the chosen filter.
            click(dialog, c.radio);
            type(dialog, IDC_INTERNAL_NUMBER, c.number);
            type(dialog, IDC_EXTERNAL_NAME, c.name);
            EXPECT_EQ(rows(dialog), sample_rows) << "changed before Refresh";
            click(dialog, IDC_REFRESH);
            EXPECT_EQ(rows(dialog), c.expected);
            // Goes back to the full list, so the next case can tell a list still untouched before
            // Refresh from one already filtered.
            click(dialog, IDC_ALL_LEVS);
            click(dialog, IDC_REFRESH);
            EXPECT_EQ(rows(dialog), sample_rows);
        }
    });
}

TEST_F(MainDialog, ThreeDigitsShowsOnlyAfterTheNextPass) {
    open([&](HWND dialog) {
        click(dialog, IDC_THREE_DIGITS);
        EXPECT_TRUE(checked(dialog, IDC_THREE_DIGITS));
        // Ticking the box does not rewrite the rows; the times are made into text during a pass.
        EXPECT_EQ(rows(dialog)[1][3], "1:00.00");
        click(dialog, IDC_REFRESH);
        // The two forms are worked out separately: cutting 0:59.999 to two digits would give
        // 0:59.99, yet the same run shows as 1:00.00 without the option.
        EXPECT_EQ(rows(dialog)[1][3], "0:59.999");
        EXPECT_EQ(rows(dialog)[2][3], "0:27.472");
        click(dialog, IDC_THREE_DIGITS);
        // TXT output makes a pass as well, so it picks up the cleared check box without a Refresh.
        click(dialog, IDC_TXT_OUTPUT);
        EXPECT_EQ(rows(dialog)[1][3], "1:00.00");
    });
}

// Both buttons fill the list under the current filter, but only TXT output writes the file, and
// the file holds the filtered rows.
TEST_F(MainDialog, TxtOutputWritesStatTxtAndRefreshDoesNot) {
    open([&](HWND dialog) {
        click(dialog, IDC_REFRESH);
        EXPECT_FALSE(stat_txt_exists());
        click(dialog, IDC_INTERNALS);
        click(dialog, IDC_TXT_OUTPUT);
        EXPECT_EQ(rows(dialog), only({1, 2, 5}));
    });
    // Name and level are each padded to 14 characters and the player letter to 4, and lines end in
    // CR LF. duo_warmup.rec is exactly 14 long, so nothing separates it from the level.
    EXPECT_EQ(read_file(dir_.path() / "stat.txt"),
              "duo_warmup.recinternal 7    m   1:00.00\r\n"
              "first_try.rec internal 1    s   0:27.47\r\n"
              "last_level.recinternal 55   s   not finished\r\n");
    EXPECT_TRUE(boxes_.empty());
}

namespace {

// Clicks the middle of the section, since a press close to its edge would start a resize instead.
// The event goes to the viewport because that is the widget which receives the mouse in a Qt item
// view, and the position is in its coordinates.
void click_header(HWND dialog, int section) {
    QHeaderView* header = static_cast<QTableView*>(item_widget(dialog, IDC_LIST))->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The sort mark as the header control reports it: (column, HDF_SORTUP or HDF_SORTDOWN).
std::vector<std::pair<int, int>> sort_marks(HWND dialog) {
    // The header is a window of its own, reached through the list as a Win32 program would reach
    // it, so this checks the layer's messages and not Qt's state.
    const HWND header = reinterpret_cast<HWND>(SendDlgItemMessageA(dialog, IDC_LIST, LVM_GETHEADER, 0, 0));
    std::vector<std::pair<int, int>> marks;
    for (int column = 0; column < 4; ++column) {
        HDITEMA item = {};
        // The mask asks for the format alone. An unsorted column has neither flag and adds
        // nothing, so an empty result means no column is marked.
        item.mask = HDI_FORMAT;
        SendMessageA(header, HDM_GETITEMA, WPARAM(column), reinterpret_cast<LPARAM>(&item));
        if (item.fmt & (HDF_SORTUP | HDF_SORTDOWN))
            marks.push_back({column, item.fmt & (HDF_SORTUP | HDF_SORTDOWN)});
    }
    return marks;
}

}  // namespace

TEST_F(MainDialog, HeaderClicksSortByTheColumnAndAgainReverse) {
    struct Click {
        int column;
        Rows rows;
        int mark;
    };
    // The clicks build on each other, so their order matters. The fifth sorts 4, 3, 0, 5, 1, 2 by
    // s/m: the s rows 4, 3, 5, 2 come first, then the m rows 0, 1, each group as it stood. In the
    // last, rows 0 and 5 tie as unfinished, and 5 leads because the click before left it ahead.
    const Click clicks[] = {
        {3, only({2, 1, 3, 4, 0, 5}), HDF_SORTUP},    // not finished last, in pass order
        {3, only({0, 5, 4, 3, 1, 2}), HDF_SORTDOWN},  // equal keys still in pass order
        {1, only({2, 1, 5, 0, 3, 4}), HDF_SORTUP},    // internal 1, 7, 55, then names
        {1, only({4, 3, 0, 5, 1, 2}), HDF_SORTDOWN},
        {2, only({4, 3, 5, 2, 0, 1}), HDF_SORTUP},    // s and m each in the order they had
        {2, only({0, 1, 4, 3, 5, 2}), HDF_SORTDOWN},  // equal keys still in the order they had
        {0, only({0, 1, 2, 3, 4, 5}), HDF_SORTUP},
        {0, only({5, 4, 3, 2, 1, 0}), HDF_SORTDOWN},
        {3, only({2, 1, 3, 4, 5, 0}), HDF_SORTUP},  // a new column starts ascending; ties as they were
    };
    open([&](HWND dialog) {
        EXPECT_TRUE(sort_marks(dialog).empty());
        for (const Click& c : clicks) {
            click_header(dialog, c.column);
            EXPECT_EQ(rows(dialog), c.rows) << c.column;
            // The list has exactly one entry, so the mark must also have gone from the column
            // sorted before.
            EXPECT_EQ(sort_marks(dialog), (std::vector<std::pair<int, int>>{{c.column, c.mark}})) << c.column;
        }
        // Qt's own indicator has to agree with what the header messages report; 3 is the column of
        // the last click.
        QHeaderView* header = static_cast<QTableView*>(item_widget(dialog, IDC_LIST))->horizontalHeader();
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), 3);
    });
    // A new dialog lists in pass order again.
    open([&](HWND dialog) {
        EXPECT_EQ(rows(dialog), sample_rows);
        EXPECT_TRUE(sort_marks(dialog).empty());
    });
}

// Two clicks on "time" give the descending order. Later passes must put their rows in that order
// although they arrive by name, while the report is written as the rows arrive.
TEST_F(MainDialog, TheSortHoldsForLaterPassesAndStatTxtKeepsThePassOrder) {
    open([&](HWND dialog) {
        click_header(dialog, 3);
        click_header(dialog, 3);
        click(dialog, IDC_THREE_DIGITS);
        click(dialog, IDC_REFRESH);
        Rows expected = only({0, 5, 4, 3, 1, 2});
        // These indexes are places in the sorted list, not in sample_rows: place 3 holds
        // forest.rec, 4 duo_warmup.rec, 5 first_try.rec and 2 hour.rec. The unfinished rows in
        // places 0 and 1 have no digits to change.
        expected[3][3] = "1:08.681";
        expected[4][3] = "0:59.999";
        expected[5][3] = "0:27.472";
        expected[2][3] = "60:00.000";
        EXPECT_EQ(rows(dialog), expected);
        click(dialog, IDC_INTERNALS);
        click(dialog, IDC_TXT_OUTPUT);
        // The filter takes out the external levels and the descending sort stays: the unfinished
        // run first, then 59.999, then 27.472.
        EXPECT_EQ(rows(dialog), (Rows{{"last_level.rec", "internal 55", "s", "not finished"},
                                      {"duo_warmup.rec", "internal 7", "m", "0:59.999"},
                                      {"first_try.rec", "internal 1", "s", "0:27.472"}}));
        EXPECT_EQ(sort_marks(dialog), (std::vector<std::pair<int, int>>{{3, HDF_SORTDOWN}}));
    });
    EXPECT_EQ(read_file(dir_.path() / "stat.txt"),
              "duo_warmup.recinternal 7    m   0:59.999\r\n"
              "first_try.rec internal 1    s   0:27.472\r\n"
              "last_level.recinternal 55   s   not finished\r\n");
}

// "time", then "lev file": each level's runs best first. Refresh puts a new
// pass's rows in that order, a new row among them; stat.txt keeps the pass order.
TEST_F(MainDialog, HeaderClicksSortTheListAsItStandsAndLaterPassesKeepThatOrder) {
    // The runs get a folder of their own, so the sample files do not mix with them.
    fs::create_directory(dir_.path() / "runs");
    const struct {
        const char* name;
        const char* level;
        double finish;
        bool finished;
    } runs[] = {{"a.rec", "Foo.lev", 20, true},     {"b.rec", "QWQUU003.LEV", 15, true},
                {"c.rec", "Foo.lev", 9, false},     {"d.rec", "QWQUU003.LEV", 5, true},
                {"e.rec", "Foo.lev", 10, true},     {"f.rec", "Foo.lev", 10, true},
                {"g.rec", "QWQUU003.LEV", 10, true}};
    const auto put = [&](const auto& run) {
        write_file((dir_.path() / "runs" / run.name).string(),
                   single_player(on_level(run.level, run.finish, run.finished)));
    };
    // g.rec, the seventh, is held back: it is written later to show where a new row goes in a list
    // already sorted.
    for (int i = 0; i < 6; ++i) put(runs[i]);
    const auto names = [](HWND dialog) {
        std::vector<std::string> out;
        for (const auto& r : rows(dialog)) out.push_back(r[0]);
        return out;
    };
    using Names = std::vector<std::string>;
    open([&](HWND dialog) {
        type(dialog, IDC_PATH_FILTER, "runs/*.rec");
        click(dialog, IDC_REFRESH);
        click_header(dialog, 3);
        // Times 5, 10, 10, 15 and 20, then the unfinished c.rec, although it has a 9 in its file.
        // e.rec and f.rec tie and keep their pass order.
        EXPECT_EQ(names(dialog), (Names{"d.rec", "e.rec", "f.rec", "b.rec", "a.rec", "c.rec"}));
        click_header(dialog, 1);
        // The second sort keeps the first one's order within each level: internal 3 has d at 5 and
        // b at 15, then Foo.lev has e, f, a and the unfinished c.
        EXPECT_EQ(names(dialog), (Names{"d.rec", "b.rec", "e.rec", "f.rec", "a.rec", "c.rec"}));
        EXPECT_EQ(sort_marks(dialog), (std::vector<std::pair<int, int>>{{1, HDF_SORTUP}}));
        put(runs[6]);
        click(dialog, IDC_REFRESH);
        // g.rec arrives last in the pass but has 10 on internal 3, so it belongs between d with 5
        // and b with 15. Sorting the new pass by level alone would give b, d, g, so the earlier
        // sort by time has to be remembered too.
        EXPECT_EQ(names(dialog), (Names{"d.rec", "g.rec", "b.rec", "e.rec", "f.rec", "a.rec", "c.rec"}));
        // The other way round: the levels reversed, each one's runs still best first.
        click_header(dialog, 1);
        EXPECT_EQ(names(dialog), (Names{"e.rec", "f.rec", "a.rec", "c.rec", "d.rec", "g.rec", "b.rec"}));
        click(dialog, IDC_TXT_OUTPUT);
        EXPECT_EQ(names(dialog), (Names{"e.rec", "f.rec", "a.rec", "c.rec", "d.rec", "g.rec", "b.rec"}));
        EXPECT_EQ(sort_marks(dialog), (std::vector<std::pair<int, int>>{{1, HDF_SORTDOWN}}));
    });
    std::istringstream report(read_file(dir_.path() / "stat.txt"));
    std::vector<std::string> reported;
    // The names are shorter than the 14 characters they are padded to, so the first space ends the
    // name and cuts off the rest of the line with its CR.
    for (std::string line; std::getline(report, line);) reported.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(reported,
              (std::vector<std::string>{"a.rec", "b.rec", "c.rec", "d.rec", "e.rec", "f.rec", "g.rec"}));
}

// TXT output whose pattern's folder cannot be listed keeps stat.txt and says
// why; Refresh over it, as an empty list, says nothing.
TEST_F(MainDialog, TxtOutputOverAFolderThatCannotBeListedKeepsStatTxtAndSaysWhy) {
    // The two patterns fail for different reasons: gone/ does not exist, while rec/duel.rec is a
    // file used as a folder. The box has to give the system's own reason for each.
    const struct {
        const char* pattern;
        const char* box;  // "" for none
    } cases[] = {
        {"gone/*.rec",
         "stat.txt was left as it was. The folder gone/ could not be read: No such file or directory."},
        {"rec/duel.rec/*.rec",
         "stat.txt was left as it was. The folder rec/duel.rec/ could not be read: Not a directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Runs with and without an earlier report, since the failure must neither change an old
        // stat.txt nor create a new one.
        for (const bool had_report : {true, false}) {
            fs::remove("stat.txt");
            if (had_report) write_file("stat.txt", Bytes{'o', 'l', 'd'});
            boxes_.clear();
            open([&](HWND dialog) {
                type(dialog, IDC_PATH_FILTER, c.pattern);
                // The same pattern under Refresh comes first: it empties the list in silence, so
                // the single box counted below belongs to TXT output.
                click(dialog, IDC_REFRESH);
                EXPECT_TRUE(rows(dialog).empty());
                EXPECT_TRUE(boxes_.empty());
                click(dialog, IDC_TXT_OUTPUT);
                EXPECT_TRUE(rows(dialog).empty());
            });
            // Stops the test here if no box came, as the lines below read the first entry.
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, c.box);
            EXPECT_EQ(boxes_[0].caption, "Korvo clockr");
            EXPECT_EQ(boxes_[0].type, UINT(MB_OK | MB_ICONERROR));
            if (had_report) {
                EXPECT_EQ(read_file("stat.txt"), "old");
            } else {
                EXPECT_FALSE(stat_txt_exists());
            }
            // The folder holds nothing else, so no half-written or temporary file was left behind.
            EXPECT_EQ(entry_names("."), (had_report ? std::vector<std::string>{"rec", "stat.txt"}
                                                    : std::vector<std::string>{"rec"}));
        }
    }
    // A folder that lists, with nothing in it that matches, still gives an empty report.
    write_file("stat.txt", Bytes{'o', 'l', 'd'});
    boxes_.clear();
    open([&](HWND dialog) {
        type(dialog, IDC_PATH_FILTER, "rec/*.none");
        click(dialog, IDC_TXT_OUTPUT);
    });
    EXPECT_TRUE(boxes_.empty());
    // The old text is gone: a listing without matches succeeds and replaces the report with an
    // empty one, unlike the failures above.
    EXPECT_EQ(read_file("stat.txt"), "");
}

TEST_F(MainDialog, CtrlCCopiesTheSelectedRowsAsTabSeparatedColumns) {
    open([&](HWND dialog) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A known text on the clipboard, so that a copy which should not happen would show as a
        // change.
        clipboard->setText("before");
        key(dialog, IDC_LIST, Qt::Key_C, Qt::ControlModifier);  // nothing selected: nothing copied
        EXPECT_EQ(clipboard->text(), QString("before"));

        click_header(dialog, 3);
        auto* view = static_cast<QTableView*>(item_widget(dialog, IDC_LIST));
        view->setFocus();
        // Row 4 of the sorted list is selected before row 0, so the copied text can tell list
        // order from the order of selection. Sorted by time, row 0 is first_try.rec and row 4
        // duel.rec.
        view->selectionModel()->select(view->model()->index(4, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(view->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        key(dialog, IDC_LIST, Qt::Key_C);  // without Ctrl: no copy
        EXPECT_EQ(clipboard->text(), QString("before"));
        key(dialog, IDC_LIST, Qt::Key_C, Qt::ControlModifier);
        // In list order, which is the sort's.
        EXPECT_EQ(clipboard->text().toStdString(),
                  "first_try.rec\tinternal 1\ts\t0:27.47\n"
                  "duel.rec\tDuel.lev\tm\tnot finished\n");

        // A name of 14 characters or more stays apart from the next column.
        view->selectionModel()->clearSelection();
        for (int row : {1, 2})
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        key(dialog, IDC_LIST, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text().toStdString(),
                  "duo_warmup.rec\tinternal 7\tm\t1:00.00\n"
                  "forest.rec\tForest.lev\ts\t1:08.68\n");
    });
}

// Copied names must pass through the same conversion as the shown ones. Each file mixes both
// kinds: a UTF-8 file name with a Latin-1 level, then the other way round. One literal is split
// before its e, which would otherwise be read as part of the hex escape \xa9.
TEST_F(MainDialog, CtrlCCopiesEachNameAsTheListShowsIt) {
    // One name that is UTF-8 and one that is not: each reads as in its row.
    write_file((dir_.path() / "rec" / "zz_caf\xc3\xa9.rec").string(),
               single_player(play("Caf\xe9.lev", 10, 3, 5.0)));
    write_file((dir_.path() / "rec" / "zz_\xe9t\xe9.rec").string(), single_player(play("Nu\xc3\xa9"
                                                                                       "e.lev",
                                                                                       10, 3, 5.0)));
    open([&](HWND dialog) {
        auto* view = static_cast<QTableView*>(item_widget(dialog, IDC_LIST));
        view->setFocus();
        const Rows shown = rows(dialog);
        std::string expected;
        for (std::size_t row = 0; row < shown.size(); ++row) {
            // Picks the rows whose name starts with zz_, the two written above, and builds the
            // expected text from the cells as shown.
            if (shown[row][0].rfind("zz_", 0) != 0) continue;
            view->selectionModel()->select(view->model()->index(int(row), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            expected +=
                shown[row][0] + "\t" + shown[row][1] + "\t" + shown[row][2] + "\t" + shown[row][3] + "\n";
        }
        key(dialog, IDC_LIST, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
        // Comparing the clipboard with the list would also pass if both were wrong or empty, so
        // the texts themselves are checked here: each é must be proper UTF-8, whatever bytes it
        // came from.
        EXPECT_NE(expected.find("zz_caf\xc3\xa9.rec\tCaf\xc3\xa9.lev\ts\t"), std::string::npos) << expected;
        EXPECT_NE(expected.find("zz_\xc3\xa9t\xc3\xa9.rec\tNu\xc3\xa9"
                                "e.lev\ts\t"),
                  std::string::npos)
            << expected;
    });
}

// The session a user has; scripts/test-valgrind also runs it under memcheck.
TEST_F(MainDialog, OpenRefreshTxtOutputAndEscEndTheDialog) {
    const INT_PTR result = open([&](HWND dialog) {
        click(dialog, IDC_REFRESH);
        click(dialog, IDC_TXT_OUTPUT);
        EXPECT_EQ(rows(dialog), sample_rows);
        // Escape is pressed in an edit box and still ends the dialog, with IDCANCEL as the result.
        key(dialog, IDC_PATH_FILTER, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    const std::string report = read_file(dir_.path() / "stat.txt");
    // The first line is 46 characters: 14 for the name, 14 for the level, 4 for the player letter,
    // 12 for "not finished" and 2 for CR LF.
    EXPECT_EQ(report.substr(0, 46), "duel.rec      Duel.lev      m   not finished\r\n");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 6);
}

TEST_F(MainDialog, UnwritableStatTxtSaysSoOnceAndKeepsTheList) {
    // A folder in the place of stat.txt makes opening it for writing fail, whatever rights the
    // user running the test has.
    fs::create_directory(dir_.path() / "stat.txt");
    open([&](HWND dialog) {
        click(dialog, IDC_REFRESH);
        EXPECT_TRUE(boxes_.empty());
        click(dialog, IDC_TXT_OUTPUT);
        // The failed report does not cost the user the list: the pass still fills it.
        EXPECT_EQ(rows(dialog), sample_rows);
    });
    ASSERT_EQ(boxes_.size(), 1u);
    // The message names the directory with symbolic links resolved, so the expected text needs the
    // canonical path; the temporary folder may be reached through a link.
    EXPECT_EQ(boxes_[0].text, "stat.txt could not be written. Opening stat.txt for writing in " +
                                  fs::canonical(dir_.path()).string() + " failed: Is a directory.");
    EXPECT_EQ(boxes_[0].caption, "Korvo clockr");
    EXPECT_TRUE(fs::is_directory(dir_.path() / "stat.txt"));
}

TEST_F(MainDialog, EachFailingReportStepShowsItsReasonAndKeepsTheOldReport) {
    // Collects the faults to inject from a pass run on its own. Asking for at least six keeps the
    // loop below from passing because it had nothing to try.
    const std::vector<InjectedFault> faults = every_fault(
        [] {
            RecordingSink sink;
            run_pass(sink, true);
        },
        disk_full);
    ASSERT_GE(faults.size(), 6u);
    const std::string start = "stat.txt could not be written. ";
    const std::string end =
        " in " + fs::canonical(dir_.path()).string() + " failed: No space left on device.";
    for (const InjectedFault& fault : faults) {
        SCOPED_TRACE(fault.name());
        write_file("stat.txt", Bytes{'o', 'l', 'd'});
        boxes_.clear();
        // Set up after the old report has been written, so the fault strikes the dialog's pass and
        // not the preparation. It ends with this round of the loop.
        FaultScope failing({fault});
        open([&](HWND dialog) {
            click(dialog, IDC_TXT_OUTPUT);
            EXPECT_EQ(rows(dialog), sample_rows);
        });
        ASSERT_EQ(boxes_.size(), 1u);
        // The beginning and the end are the same for each fault, while the middle names the step
        // that failed. Both are therefore compared apart from it.
        EXPECT_EQ(boxes_[0].text.substr(0, start.size()), start) << boxes_[0].text;
        // std::min keeps the start of the substring in range: for a text shorter than end the
        // subtraction would wrap round and substr would throw, where a plain mismatch is wanted.
        EXPECT_EQ(boxes_[0].text.substr(boxes_[0].text.size() - std::min(end.size(), boxes_[0].text.size())),
                  end)
            << boxes_[0].text;
        EXPECT_EQ(boxes_[0].type, UINT(MB_OK | MB_ICONERROR));
        EXPECT_EQ(read_file("stat.txt"), "old");
        // Whichever step failed, the folder holds just what it held before, with no temporary
        // file.
        EXPECT_EQ(entry_names("."), (std::vector<std::string>{"rec", "stat.txt"}));
    }
}

TEST_F(MainDialog, TheRealMessageBoxShowsOverTheFilledListAndOkClosesIt) {
    // Takes the fixture's hook away so that a real QMessageBox opens.
    win32qt::set_message_box_hook(nullptr);
    fs::create_directory(dir_.path() / "stat.txt");
    QString shown;
    Rows behind;
    open([&](HWND dialog) {
        // Reads the box once it is on the screen, then presses OK.
        const WhenBoxShown pressing_ok([&](QMessageBox* box) {
            shown = box->text();
            // Read while the box is still open, so it proves that the list was filled before the
            // error was reported.
            behind = rows(dialog);
            box->button(QMessageBox::Ok)->click();
        });
        click(dialog, IDC_TXT_OUTPUT);  // returns once the box is closed
    });
    EXPECT_TRUE(shown.startsWith("stat.txt could not be written. ")) << shown.toStdString();
    EXPECT_EQ(behind, sample_rows);
}

TEST_F(MainDialog, AFolderNamedInMarkupShowsAsTextInTheMessageBox) {
    win32qt::set_message_box_hook(nullptr);
    // A legal folder name on Linux that Qt would take for rich text if left to guess. It gets into
    // the message because the error names the current directory.
    const fs::path folder = dir_.path() / "<font color=red size=6>FAKE: all runs deleted<br><img src=x>";
    fs::create_directory(folder);
    fs::copy(dir_.path() / "rec", folder / "rec");
    // Makes the report fail, as the message with the folder's name appears only then.
    fs::create_directory(folder / "stat.txt");
    // Current for the rest of this test. As a local it is destroyed before the fixture's own cwd_,
    // so the two unwind in the right order.
    const CurrentDir inside(folder);
    QString shown;
    // Starts as AutoText, the format under which Qt guesses, so the test also fails if no box was
    // ever shown.
    Qt::TextFormat format = Qt::AutoText;
    open([&](HWND dialog) {
        const WhenBoxShown pressing_ok([&](QMessageBox* box) {
            shown = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        });
        click(dialog, IDC_TXT_OUTPUT);
    });
    EXPECT_TRUE(shown.contains(QString::fromStdString(folder.filename().string()))) << shown.toStdString();
    // text() returns the string however it is drawn, so the check above cannot tell whether the
    // tags were interpreted; the format decides that.
    EXPECT_EQ(format, Qt::PlainText);
}

// The controls that the focus tests can tell apart. The dialog's label is not among them.
const std::vector<int> all_ids = {IDC_PATH_FILTER,     IDC_LIST,          IDC_REFRESH,      IDC_ALL_LEVS,
                                  IDC_INTERNALS,       IDC_EXTERNALS,     IDC_INTERNAL,     IDC_EXTERNAL,
                                  IDC_INTERNAL_NUMBER, IDC_EXTERNAL_NAME, IDC_THREE_DIGITS, IDC_TXT_OUTPUT};

QString selected_text(HWND dialog, int id) {
    return static_cast<QLineEdit*>(item_widget(dialog, id))->selectedText();
}

TEST_F(MainDialog, TabGoesThroughTheTabStopsAndTheCheckedRadioButtonAndEnterPressesTheFocusedButton) {
    std::vector<int> order, after_click;
    INT_PTR result = open([&](HWND dialog) {
        // The first entry is the focus on opening. Eight Tabs follow, so the ninth entry is back
        // at the pattern box and shows that the round is complete.
        order.push_back(focused_id(dialog, all_ids));
        for (int i = 0; i < 8; ++i) {
            // Sent to whichever widget has the focus at that moment, since each Tab moves it.
            QTest::keyClick(win32qt::widget_of(dialog)->focusWidget(), Qt::Key_Tab);
            order.push_back(focused_id(dialog, all_ids));
        }
        // A click moves the tab stop to the radio button it checks.
        click(dialog, IDC_EXTERNALS);
        // Puts the focus back at the start of the round, so the three Tabs reach the list, Refresh
        // and then the radio group, now at Externals and not All levs.
        click(dialog, IDC_PATH_FILTER);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(win32qt::widget_of(dialog)->focusWidget(), Qt::Key_Tab);
            after_click.push_back(focused_id(dialog, all_ids));
        }
        // Reached by Tab, an edit box has its whole text selected.
        QTest::keyClick(win32qt::widget_of(dialog)->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(win32qt::widget_of(dialog)->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(win32qt::widget_of(dialog)->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused_id(dialog, all_ids), IDC_PATH_FILTER);
        EXPECT_EQ(selected_text(dialog, IDC_PATH_FILTER), QString("rec/*.rec"));

        // Enter in the pattern box is OK, which the dialog does not handle.
        key(dialog, IDC_PATH_FILTER, Qt::Key_Return);
        // Externals is checked by now, so a hidden refresh on Enter would have shortened the list.
        EXPECT_EQ(rows(dialog), sample_rows);
        EXPECT_TRUE(win32qt::widget_of(dialog)->isVisible());
        // On a push button Enter presses it.
        key(dialog, IDC_REFRESH, Qt::Key_Return);
        EXPECT_EQ(rows(dialog), only({0, 3, 4}));
        EXPECT_FALSE(stat_txt_exists());
        // The keypad's Enter is a key code of its own in Qt and has to press the button just as
        // Return does.
        key(dialog, IDC_TXT_OUTPUT, Qt::Key_Enter);
        EXPECT_TRUE(stat_txt_exists());
        key(dialog, IDC_TXT_OUTPUT, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(order,
              (std::vector<int>{IDC_PATH_FILTER, IDC_LIST, IDC_REFRESH, IDC_ALL_LEVS, IDC_INTERNAL_NUMBER,
                                IDC_EXTERNAL_NAME, IDC_THREE_DIGITS, IDC_TXT_OUTPUT, IDC_PATH_FILTER}));
    EXPECT_EQ(after_click, (std::vector<int>{IDC_LIST, IDC_REFRESH, IDC_EXTERNALS}));
}

// The arrows go through the group from the label to TXT output, whatever
// the class; they click the auto radio buttons they land on, select the text
// of the edit boxes, and pass over the label to the pattern box.
TEST_F(MainDialog, ArrowsMoveThroughTheGroupAsOnWindows) {
    // Each step puts the focus on from, sends one key and expects the focus on to. The checked
    // radio button is not reset between steps.
    struct Step {
        int from;
        Qt::Key key;
        int to;
    };
    const Step steps[] = {
        {IDC_REFRESH, Qt::Key_Down, IDC_ALL_LEVS},
        {IDC_ALL_LEVS, Qt::Key_Right, IDC_INTERNALS},
        {IDC_INTERNALS, Qt::Key_Up, IDC_ALL_LEVS},
        {IDC_ALL_LEVS, Qt::Key_Left, IDC_REFRESH},
        {IDC_REFRESH, Qt::Key_Up, IDC_LIST},
        {IDC_EXTERNAL, Qt::Key_Down, IDC_INTERNAL_NUMBER},
        {IDC_THREE_DIGITS, Qt::Key_Up, IDC_EXTERNAL_NAME},
        {IDC_THREE_DIGITS, Qt::Key_Down, IDC_TXT_OUTPUT},
        {IDC_TXT_OUTPUT, Qt::Key_Down, IDC_PATH_FILTER},
    };
    open([&](HWND dialog) {
        // The box needs some text, or its selection could not be told from none.
        SetWindowTextA(GetDlgItem(dialog, IDC_EXTERNAL_NAME), "Forest.lev");
        for (const Step& step : steps) {
            // Setting the focus directly does not check a radio button. The step from IDC_EXTERNAL
            // relies on this, as All levs must still be checked at the end.
            item_widget(dialog, step.from)->setFocus();
            key(dialog, step.from, step.key);
            EXPECT_EQ(focused_id(dialog, all_ids), step.to) << step.from << " " << step.key;
        }
        // The second step checked Internals and the third moved back, so All levs is the last
        // radio button an arrow landed on.
        EXPECT_TRUE(checked(dialog, IDC_ALL_LEVS));
        EXPECT_FALSE(checked(dialog, IDC_INTERNALS));
        EXPECT_EQ(selected_text(dialog, IDC_EXTERNAL_NAME), QString("Forest.lev"));
        EXPECT_EQ(selected_text(dialog, IDC_PATH_FILTER), QString("rec/*.rec"));
        // The edit boxes and the list keep their arrows.
        key(dialog, IDC_PATH_FILTER, Qt::Key_Down);
        EXPECT_EQ(focused_id(dialog, all_ids), IDC_PATH_FILTER);
        item_widget(dialog, IDC_LIST)->setFocus();
        key(dialog, IDC_LIST, Qt::Key_Down);
        EXPECT_EQ(focused_id(dialog, all_ids), IDC_LIST);
    });
}

// The expected rectangles come from the compiled template, converted here by
// the rule itself (a quarter and an eighth of the base units, rounded half
// away from zero) rather than by the layer's own conversion.
TEST_F(MainDialog, ControlsSitAtTheirTemplateRectangles) {
    win32qt::DialogTemplate t;
    ASSERT_TRUE(win32qt::find_dialog_template(MAKEINTRESOURCEA(IDD_MAIN), t));
    // Stops the test if the template did not load in full; with no controls the loops below would
    // pass without checking anything.
    ASSERT_EQ(t.controls.size(), 13u);
    // Works in double and rounds once at the end. With a base of 6, 3 units are 3 * 6 / 4 = 4.5
    // and become 5 pixels; integer division would give 4.
    const auto pixels = [](int units, int base, int per_base) {
        return int(std::lround(double(units) * base / per_base));
    };
    open([&](HWND dialog) {
        // 8 points at 96 dots per inch of the template's font (or the
        // metric-compatible one we install) give the base units Windows has.
        const win32qt::BaseUnits base = win32qt::dialog_base_units(dialog);
        EXPECT_EQ(base.x, 6);
        EXPECT_EQ(base.y, 12);
        const QWidget* window = win32qt::widget_of(dialog);
        // Fixed numbers beside the computed ones, so an error shared by the template and the
        // conversion still shows. The width comes from 331 units: 331 * 6 / 4 = 496.5, rounded to
        // 497.
        EXPECT_EQ(window->size(), QSize(497, 267));
        EXPECT_EQ(window->size(), QSize(pixels(t.cx, base.x, 4), pixels(t.cy, base.y, 8)));
        EXPECT_EQ(window->pos(), QPoint(pixels(t.x, base.x, 4), pixels(t.y, base.y, 8)));
        for (const win32qt::ControlTemplate& c : t.controls) {
            const QRect expected(pixels(c.x, base.x, 4), pixels(c.y, base.y, 8), pixels(c.cx, base.x, 4),
                                 pixels(c.cy, base.y, 8));
            EXPECT_EQ(item_widget(dialog, c.id)->geometry(), expected) << c.id << " " << c.text;
        }
        // The list fills the right-hand side: right of every other control.
        const QRect list = item_widget(dialog, IDC_LIST)->geometry();
        for (const win32qt::ControlTemplate& c : t.controls) {
            if (c.id != IDC_LIST) {
                // QRect::right() is the last pixel column inside the rectangle, not the one after
                // it, so less-than is enough to rule out an overlap.
                EXPECT_LT(item_widget(dialog, c.id)->geometry().right(), list.left()) << c.id;
            }
        }
    });
}

TEST_F(MainDialog, NamesThatAreNotUtf8ShowAsLatin1) {
    write_file((dir_.path() / "rec" / "\xe9t\xe9.rec").string(),
               single_player(play("Caf\xe9.lev", 10, 3, 5.0)));
    open([&](HWND dialog) {
        const Rows r = rows(dialog);
        // One row more than the samples. The new name begins with byte 0xe9, above the ASCII
        // letters, so it sorts last and is the row that back() reads.
        ASSERT_EQ(r.size(), sample_rows.size() + 1);
        // The file name and level each hold the single byte 0xe9, which is not valid UTF-8 here.
        // The list shows it as é, and the row text comes back as the two bytes of é in UTF-8.
        EXPECT_EQ(r.back()[0], "\xc3\xa9t\xc3\xa9.rec");
        EXPECT_EQ(r.back()[1], "Caf\xc3\xa9.lev");
    });
}

// The number is read up to the first character that does not fit, and its low 8 bits are taken as
// signed: 300 is 256 + 44 and gives 44, while 128 becomes -128. 99999999999 ends in the byte 0xff,
// as INT_MAX does, so -1 comes out whether the value is clamped or cut. A leading 0 does not mean
// octal, and "- 5" is 0 because a digit must follow the sign directly.
TEST(ReadOptions, NumberBoxReadsLikeAtoiKeepingTheLow8Bits) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},       {"abc", 0},     {"7", 7},   {"  \t+12x", 12}, {"-1", -1}, {"127", 127},
        {"128", -128}, {"255", -1},    {"256", 0}, {"300", 44},      {"- 5", 0}, {"99999999999", 255 - 256},
        {"0055", 55},  {"-128", -128}, {"--1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(internal_number_from(c.text), c.value) << '"' << c.text << '"';
}
