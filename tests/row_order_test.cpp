/*
 * Checks the order of the listed rows, from the values behind single texts up to the effect of
 * several header clicks. Time texts and internal level names are first turned into numbers, which
 * the column sorts then rely on. A sort returns indexes into the rows in pass order, and most
 * checks turn these into rec file names so that a failure can be read. Clicks gather in a
 * ClickedOrder, which one sort then applies as a list of keys. The random tests use fixed seeds
 * and compare with a result reached another way: the product a text was made from, or one stable
 * sort after each click.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "listing/row_order.h"
#include "support/rec_writer.h"
#include "support/row_texts.h"

namespace {

// A time text and the number it stands for, in hundredths, or in thousandths with three_digits. No
// value means that the text is not a time.
struct ValueCase {
    const char* text;
    bool three_digits;
    std::optional<std::int64_t> value;
};

// GoogleTest finds this by the argument's type and uses it to name the case in a failure; without
// it the struct would be printed as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TimeTextValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TimeTextValues, AreTheProductShown) {
    EXPECT_EQ(time_text_value(GetParam().text, GetParam().three_digits), GetParam().value);
}

// Minutes, seconds and fraction add up in the smallest unit: "0:27.47" is 27 * 100 + 47 = 2747.
// The two longest times are the ends of the 32-bit range: 357913 * 6000 + 56 * 100 + 47 =
// 2147483647, and one more on the negative side. The whole text has to match, so a trailing space,
// a missing fraction or a stray letter gives no value, as does a minute count far too large.
INSTANTIATE_TEST_SUITE_P(
    Texts, TimeTextValues,
    ::testing::Values(ValueCase{"0:27.47", false, 2747}, ValueCase{"0:27.472", true, 27472},
                      ValueCase{"0:00.00", false, 0}, ValueCase{"60:00.00", false, 360000},
                      ValueCase{"60:00.000", true, 3600000},
                      // Every part carries the sign of a negative product.
                      ValueCase{"0:-2.-28", false, -228}, ValueCase{"0:-2.-289", true, -2289},
                      ValueCase{"0:00.-5", false, -5}, ValueCase{"0:00.-05", true, -5},
                      ValueCase{"-1:00.-1", false, -6001},
                      ValueCase{"-357913:-56.-48", false, std::numeric_limits<std::int32_t>::min()},
                      ValueCase{"357913:56.47", false, std::numeric_limits<std::int32_t>::max()},
                      ValueCase{"not finished", false, std::nullopt}, ValueCase{"", false, std::nullopt},
                      ValueCase{"0:27", false, std::nullopt}, ValueCase{"0:27.47 ", false, std::nullopt},
                      ValueCase{"-:00.00", false, std::nullopt}, ValueCase{"0:27.4x", false, std::nullopt},
                      ValueCase{"12345678901:00.00", false, std::nullopt}));

// Whatever the time, the text a row shows gives back the product it was made from.
TEST(TimeTextValue, RecoversEveryProduct) {
    // The fixed seed gives the same times on each run, so a failure can be repeated.
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> times(-2e7, 2e7);
    // Zeros of both signs, NaN, infinity and huge values have no ordinary product, but whatever
    // time_product makes of them must still survive the way through the text.
    std::vector<double> ts = {
        0, -0.0, 26.208, -1, 1e300, -1e300, std::nan(""), std::numeric_limits<double>::infinity(), 9381599.3};
    for (int i = 0; i < 20000; ++i) ts.push_back(times(random));
    // The product goes to text and back in both units. The digit flag has to be the same in all
    // three calls, since the fraction is read by it.
    for (const double t : ts)
        for (const bool three : {false, true})
            EXPECT_EQ(time_text_value(time_text(true, time_product(t, three), three).text, three),
                      time_product(t, three))
                << t << (three ? " (3 digits)" : "");
}

// Numbers from 1 to 55 count, in exactly one spelling. A leading zero, a sign, a trailing space or
// a capital makes the text an ordinary level name, and so does 56.
TEST(InternalLevelNumber, OnlyWhatTheLevelRecognitionWrites) {
    EXPECT_EQ(internal_level_number("internal 1"), 1);
    EXPECT_EQ(internal_level_number("internal 10"), 10);
    EXPECT_EQ(internal_level_number("internal 55"), 55);
    for (const char* name : {"internal 56", "internal 0", "internal 07", "internal 1 ", "internal",
                             "internal -1", "Internal 1", "QWQUU001.LEV", ""})
        EXPECT_EQ(internal_level_number(name), std::nullopt) << name;
}

// Tests that do not sort by time pass any text as the time, such as "x".
ListRow row(const char* rec, const char* lev, const char* s_m, const char* time, bool three_digits = false) {
    return row_of_texts(rec, lev, s_m, time, three_digits);
}

// The order holds positions in rows, not the rows themselves, so rows must be the same vector that
// was sorted.
std::vector<std::string> names_in(const std::vector<ListRow>& rows, const std::vector<std::size_t>& order) {
    std::vector<std::string> out;
    for (const std::size_t i : order) out.push_back(rows[i].rec_file);
    return out;
}

// Both directions are written out because one is not the other reversed once rows tie.
struct OrderCase {
    const char* name;
    SortColumn column;
    bool three_digits;
    std::vector<ListRow> rows;                       // in pass order
    std::vector<std::string> ascending, descending;  // rec files
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class Orders : public ::testing::TestWithParam<OrderCase> {};

// The last argument asks for descending order. Ties keep pass order in both directions: with z and
// m at 0:27.47 and c at 0:27.46, z stands before m whether c comes first or last. Reversing the
// ascending result would put m before z.
TEST_P(Orders, BothWaysWithTiesInPassOrder) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(names_in(c.rows, sorted_rows(c.rows, c.column, false)), c.ascending);
    EXPECT_EQ(names_in(c.rows, sorted_rows(c.rows, c.column, true)), c.descending);
}

// Times go by value, so "9:59.99" comes before "60:00.00" although its text is greater, and "not
// finished" counts as longer than any time. Internal levels come before names and go by number, 2
// before 10, while "internal 07" is sorted among the names. Rec files that differ only in case are
// ordered by their bytes, so "A.rec" precedes "a.rec", and '_' after 'B' and 'b' shows that case
// is folded to capitals.
INSTANTIATE_TEST_SUITE_P(
    Columns, Orders,
    ::testing::Values(OrderCase{"TimeByValue",
                                SortColumn::Time,
                                false,
                                {row("a", "L", "s", "1:00.00"), row("b", "L", "s", "not finished"),
                                 row("c", "L", "s", "0:-2.-28"), row("d", "L", "s", "60:00.00"),
                                 row("e", "L", "s", "0:59.99"), row("f", "L", "s", "0:00.-5"),
                                 row("g", "L", "s", "-1:00.-1"), row("h", "L", "s", "0:00.00"),
                                 row("i", "L", "s", "9:59.99")},
                                {"g", "c", "f", "h", "e", "a", "i", "d", "b"},
                                {"b", "d", "i", "a", "e", "h", "f", "c", "g"}},
                      // -2.289 s against -2.29 s: in thousandths "-28" is a fraction, not hundredths.
                      OrderCase{"TimeInThousandths",
                                SortColumn::Time,
                                true,
                                {row("a", "L", "s", "0:-2.-289", true), row("b", "L", "s", "0:-2.-29", true),
                                 row("c", "L", "s", "0:59.999", true), row("d", "L", "s", "1:00.000", true),
                                 row("e", "L", "s", "0:-2.-28", true)},
                                {"a", "b", "e", "c", "d"},
                                {"d", "c", "e", "b", "a"}},
                      OrderCase{"EqualTimesKeepPassOrder",
                                SortColumn::Time,
                                false,
                                {row("z", "L", "s", "0:27.47"), row("a", "L", "m", "not finished"),
                                 row("m", "L", "s", "0:27.47"), row("b", "L", "s", "not finished"),
                                 row("c", "L", "s", "0:27.46")},
                                {"c", "z", "m", "a", "b"},
                                {"a", "b", "z", "m", "c"}},
                      OrderCase{"LevInternalsByNumberThenNames",
                                SortColumn::LevFile,
                                false,
                                {row("a", "internal 10", "s", "x"), row("b", "Zeta.lev", "s", "x"),
                                 row("c", "internal 2", "s", "x"), row("d", "alpha.lev", "s", "x"),
                                 row("e", "internal 1", "s", "x"), row("f", "internal 07", "s", "x"),
                                 row("g", "Alpha.lev", "s", "x"), row("h", "\xe9t\xe9.lev", "s", "x"),
                                 row("i", "internal 2", "m", "x")},
                                // Names in byte order: capitals, digits' neighbours, then bytes past 0x7F.
                                {"e", "c", "i", "a", "g", "b", "d", "f", "h"},
                                {"h", "f", "d", "b", "g", "a", "c", "i", "e"}},
                      OrderCase{"SBeforeM",
                                SortColumn::SM,
                                false,
                                {row("a", "L", "m", "x"), row("b", "L", "s", "x"), row("c", "L", "m", "x"),
                                 row("d", "L", "s", "x")},
                                {"b", "d", "a", "c"},
                                {"a", "c", "b", "d"}},
                      OrderCase{"RecWithoutCaseThenBytes",
                                SortColumn::RecFile,
                                false,
                                {row("b.rec", "L", "s", "x"), row("A.rec", "L", "s", "x"),
                                 row("a.rec", "L", "s", "x"), row("_.rec", "L", "s", "x"),
                                 row("B.rec", "L", "s", "x"), row("a.rec", "L", "m", "x")},
                                // '_' lies between the upper and the lower case letters.
                                {"A.rec", "a.rec", "a.rec", "B.rec", "b.rec", "_.rec"},
                                {"_.rec", "b.rec", "B.rec", "a.rec", "a.rec", "A.rec"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Compares indexes, because with two equal names the list of names would look the same in either
// order.
TEST(Orders, EqualRecNamesKeepPassOrderBothWays) {
    const std::vector<ListRow> rows = {row("a.rec", "L", "s", "1"), row("a.rec", "L", "s", "2")};
    for (const bool reverse : {false, true}) {
        const std::vector<std::size_t> order = sorted_rows(rows, SortColumn::RecFile, reverse);
        EXPECT_EQ(order, (std::vector<std::size_t>{0, 1}));
    }
}

// Clicks on the headers, as the dialog takes them: each sorts the list as it
// stands, so the earlier clicks order the ties of the later ones.
std::vector<ListRow> runs_of_two_levels() {
    // The levels alternate and hold ties on purpose: e and g share 0:25.00, b and h share 0:20.00,
    // and c and f are both unfinished but differ in level and in s/m. The place of each pair shows
    // which earlier click decided it.
    return {row("a", "Foo.lev", "s", "0:30.00"),      row("b", "internal 3", "s", "0:20.00"),
            row("c", "Foo.lev", "m", "not finished"), row("d", "internal 3", "m", "0:10.00"),
            row("e", "Foo.lev", "s", "0:25.00"),      row("f", "internal 3", "s", "not finished"),
            row("g", "Foo.lev", "s", "0:25.00"),      row("h", "internal 3", "s", "0:20.00")};
}

TEST(ClickedOrders, OrderTiesByTheEarlierClicksInTheirDirections) {
    // Take "time reversed then lev file". Two clicks on the time give c, f, a, e, g, b, h, d. The
    // level click then brings the internal rows forward without disturbing that order, which
    // leaves f, b, h, d and then c, a, e, g.
    const struct {
        const char* name;
        std::vector<SortColumn> clicks;
        std::vector<std::string> order;
    } cases[] = {
        {"none: pass order", {}, {"a", "b", "c", "d", "e", "f", "g", "h"}},
        // Each level's runs best first, unfinished last, equal times in pass order.
        {"time then lev file",
         {SortColumn::Time, SortColumn::LevFile},
         {"d", "b", "h", "f", "e", "g", "a", "c"}},
        {"time reversed then lev file",
         {SortColumn::Time, SortColumn::Time, SortColumn::LevFile},
         {"f", "b", "h", "d", "c", "a", "e", "g"}},
        {"lev file reversed",
         {SortColumn::Time, SortColumn::LevFile, SortColumn::LevFile},
         {"e", "g", "a", "c", "d", "b", "h", "f"}},
        {"s/m then time: the unfinished s before m",
         {SortColumn::SM, SortColumn::Time},
         {"d", "b", "h", "e", "g", "a", "f", "c"}},
        {"s/m reversed, then time",
         {SortColumn::SM, SortColumn::SM, SortColumn::Time},
         {"d", "b", "h", "e", "g", "a", "c", "f"}},
        // A column clicked again after another starts ascending, and its
        // earlier click orders nothing more.
        {"time, lev file, time",
         {SortColumn::Time, SortColumn::Time, SortColumn::LevFile, SortColumn::Time},
         {"d", "b", "h", "e", "g", "a", "f", "c"}},
        // Rec file names differ, so they leave no tie for the clicks before.
        {"time then rec file",
         {SortColumn::Time, SortColumn::RecFile},
         {"a", "b", "c", "d", "e", "f", "g", "h"}},
    };
    const std::vector<ListRow> rows = runs_of_two_levels();
    for (const auto& c : cases) {
        // A new order for each case, since clicks add up in it.
        ClickedOrder order;
        // All clicks come before the single sort, so the order alone has to remember the earlier
        // ones.
        for (const SortColumn column : c.clicks) order.click(column);
        EXPECT_EQ(names_in(rows, sorted_rows(rows, order)), c.order) << c.name;
    }
}

// Clicking a column moves it to the front instead of adding it twice. Rec file is clicked twice
// running and stays descending while others pass it. S/m and time come back after other columns
// and so start ascending, but the last click repeats time and turns it round.
TEST(ClickedOrders, KeepEachColumnOnceTheLastClickedFirst) {
    ClickedOrder order;
    for (const SortColumn column :
         {SortColumn::Time, SortColumn::SM, SortColumn::LevFile, SortColumn::RecFile, SortColumn::RecFile,
          SortColumn::SM, SortColumn::Time, SortColumn::Time})
        order.click(column);
    // Stops here on another count, so that the loop does not read keys that were never set.
    ASSERT_EQ(order.count, 4);
    const std::pair<SortColumn, bool> expected[] = {{SortColumn::Time, true},
                                                    {SortColumn::SM, false},
                                                    {SortColumn::RecFile, true},
                                                    {SortColumn::LevFile, false}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(order.keys[k].column, expected[k].first) << k;
        EXPECT_EQ(order.keys[k].descending, expected[k].second) << k;
    }
}

// Whatever the clicks, the order kept gives what sorting the list as it
// stands once a click gives: a stable sort by the clicked column, ascending,
// descending when the column was also the one clicked before and then ascending.
TEST(ClickedOrders, GiveWhatEachClicksStableSortOfTheListAsItStandsGives) {
    std::mt19937 random(27);
    // Few different levels and times make many ties, and ties are where the earlier clicks matter.
    const char* const levels[] = {"internal 1", "internal 12", "Foo.lev", "bar.lev"};
    const char* const times[] = {"0:10.00", "0:09.99", "1:00.00", "not finished", "0:-2.-28"};
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<ListRow> rows;
        // In the order rec file, lev file, s/m, time. The column number picks the text below and
        // is also cast to SortColumn, so the enumerators must keep this numbering from 0 to 3.
        std::vector<std::vector<std::string>> texts;  // each row's, as shown
        const int count = 1 + int(random() % 40);
        for (int i = 0; i < count; ++i) {
            // The row number makes each name unique, so a click on the rec file leaves no ties.
            const std::string name = std::string(1, char('a' + random() % 26)) + std::to_string(i) + ".rec";
            // A braced list is evaluated from left to right, so the random draws fall in the same
            // sequence on each run.
            texts.push_back({name, levels[random() % 4], random() % 2 ? "s" : "m", times[random() % 5]});
            rows.push_back(row(texts.back()[0].c_str(), texts.back()[1].c_str(), texts.back()[2].c_str(),
                               texts.back()[3].c_str()));
        }
        // The list as the user would see it. It starts in pass order and is carried from click to
        // click, never rebuilt within a trial.
        std::vector<std::size_t> shown(rows.size());
        for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = i;
        ClickedOrder order;
        // No column has this number, so the first click cannot count as a repeat.
        int last = -1;
        bool descending = false;
        std::string clicks;
        for (int n = 0, clicks_made = 1 + int(random() % 8); n < clicks_made; ++n) {
            const int column = int(random() % 4);
            // Has to come before last is updated. Three clicks on one column give ascending,
            // descending, ascending, and a click on another column starts ascending again.
            descending = column == last && !descending;
            last = column;
            // Recorded for the failure message: "3^ 3v " is the time clicked twice.
            clicks += std::to_string(column) + (descending ? "v " : "^ ");
            order.click(static_cast<SortColumn>(column));
            // Only a stable sort leaves equal rows as the earlier clicks put them, which is the
            // behaviour the kept keys have to reproduce.
            std::stable_sort(shown.begin(), shown.end(), [&](std::size_t i, std::size_t j) {
                const auto column_of = static_cast<std::size_t>(column);
                const int c = compare_texts(static_cast<SortColumn>(column), texts[i][column_of].c_str(),
                                            texts[j][column_of].c_str(), false);
                // Equal texts give false in both directions, as a comparison for a sort must, and
                // so they stay in place.
                return descending ? c > 0 : c < 0;
            });
            // Compared after each click, so the first one that goes wrong ends the test with the
            // clicks up to it.
            ASSERT_EQ(sorted_rows(rows, order), shown) << "trial " << trial << ", clicks " << clicks;
        }
    }
}

}  // namespace
