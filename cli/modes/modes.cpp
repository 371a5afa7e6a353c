#include "cli/modes/modes.h"

#include "cli/arguments/options.h"
#include "cli/modes/compare.h"
#include "cli/modes/copies.h"
#include "cli/modes/held_rows.h"
#include "cli/modes/history.h"
#include "cli/modes/level_tally.h"
#include "cli/modes/summary.h"
#include "cli/outputs/compare_output.h"
#include "cli/outputs/history_output.h"
#include "cli/outputs/row_output.h"
#include "cli/outputs/summary_output.h"
#include "cli/page/page_file.h"
#include "cli/page/report_page.h"
#include "filesys/positional_file.h"

FactsFrom facts_from(const CommandLine& line) {
    // The summary's coaching figures date every run; a comparison's copies
    // are told apart by their sizes first, cheaper asked of the open file.
    if (line.since || line.until || line.mode == Mode::History || line.mode == Mode::Report ||
        line.mode == Mode::Summary || line.mode == Mode::Compare)
        return FactsFrom::pass;
    const bool shown = line.format.value_or(Format::Text) != Format::Text || line.sort == SortBy::Date;
    if (line.mode == Mode::Best) return shown ? FactsFrom::rows_taken : FactsFrom::nowhere;
    return shown ? FactsFrom::pass : FactsFrom::nowhere;
}

namespace {

// Asked now of the few rows shown, not of every file by the pass.
void ask_facts(BestRuns& bests, const ModeOutputs& outputs) {
    for (std::size_t g = 0; g < bests.tally().groups().size(); ++g) {
        BestRuns::Kept* best = bests.best(g);
        if (!best) continue;
        PositionalFile file;
        const FileFacts facts =
            file.open(outputs.path(best->pass, best->row.rec_file).c_str()) ? file.facts_now() : FileFacts{};
        best->row.modified = facts.modified;
        best->row.size = facts.size;
        best->row.facts_known = facts.known;
    }
}

// The rows themselves: each run in the window as it comes, or each level's
// best (--best) in the level order; in --sort's order where asked, which
// stat.txt does not follow. Held until the end where sorted or measured
// (the table's widths).
class RowsMode final : public ModeSink {
public:
    RowsMode(const CommandLine& line, ModeOutputs& outputs)
        : line_(line),
          outputs_(outputs),
          printer_(line.format.value_or(Format::Text), outputs.out, line.mode == Mode::Best),
          hold_(line.sort || printer_.measures()) {}

    void add(const ListRow& row, std::uint32_t pass, bool in_window) override {
        if (!in_window) return;
        if (line_.mode == Mode::Best)
            bests_.add(row, pass);
        else
            show(row, pass);
    }

    std::optional<std::string> finish(const PassesDone&) override {
        if (line_.mode == Mode::Best) {
            if (facts_from(line_) == FactsFrom::rows_taken) ask_facts(bests_, outputs_);
            for (const std::size_t g : bests_.tally().level_order())
                if (const BestRuns::Kept* best = bests_.best(g)) show(best->row, best->pass);
        }
        if (hold_) print_held();
        printer_.end();
        return std::nullopt;
    }

private:
    void show(const ListRow& row, std::uint32_t pass) {
        outputs_.take(row);
        if (hold_)
            held_.add(row, pass);
        else
            printer_.print({row, outputs_.folders[pass].c_str()});
    }

    void print_held() {
        std::vector<std::uint32_t> order;
        if (!line_.sort) {
            order.resize(held_.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        } else if (*line_.sort == SortBy::Date) {
            order = held_.by_date(line_.reverse);
        } else {
            order = held_.by_column(static_cast<SortColumn>(*line_.sort), line_.reverse);
        }
        ListRow row;
        const auto shown = [&](std::uint32_t i) {
            held_.get(i, row);
            return ShownRow{row, outputs_.folders[held_.pass(i)].c_str()};
        };
        if (printer_.measures())
            for (const std::uint32_t i : order) printer_.measure(shown(i));
        for (const std::uint32_t i : order) printer_.print(shown(i));
    }

    const CommandLine& line_;
    ModeOutputs& outputs_;
    RowOutput printer_;
    bool hold_;
    BestRuns bests_;  // with --best
    HeldRows held_;   // with --sort or the table
};

// The options that set the window, as given.
std::string window_text(const CommandLine& line) {
    std::string text;
    if (line.since) text = std::string(option(OptionId::Since).name) + " " + line.since_given;
    if (line.until)
        text +=
            (text.empty() ? "" : " ") + std::string(option(OptionId::Until).name) + " " + line.until_given;
    return text;
}

// --summary: the runs in the window go to stat.txt as they come, and are
// counted per level.
class SummaryMode final : public ModeSink {
public:
    SummaryMode(const CommandLine& line, ModeOutputs& outputs) : line_(line), outputs_(outputs) {}

    void add(const ListRow& row, std::uint32_t pass, bool in_window) override {
        // A window's start is compared with what stood then: the runs before it are held too.
        if (line_.since) held_.add(row, pass);
        if (!in_window) return;
        outputs_.take(row);
        bests_.add(row, pass);
    }
    void add_copy(const ListRow& row, std::uint32_t, bool in_window) override {
        if (in_window) outputs_.take(row);
    }

    std::optional<std::string> finish(const PassesDone&) override {
        print_summary(
            outputs_.out, line_.format.value_or(Format::Text), bests_,
            [this](const BestRuns::Kept& best) { return outputs_.path(best.pass, best.row.rec_file); },
            {line_.since.has_value(), window_changes(held_, {line_.since, line_.until}), window_text(line_)},
            line_.list.three_digits);
        return std::nullopt;
    }

private:
    const CommandLine& line_;
    ModeOutputs& outputs_;
    BestRuns bests_;
    HeldRows held_;  // with --since
};

// --compare: each pattern's runs are one side's; the runs in the window go to
// stat.txt as they come.
class CompareMode final : public ModeSink {
public:
    CompareMode(const CommandLine& line, ModeOutputs& outputs) : line_(line), outputs_(outputs) {
        comparison_.sides.resize(line.sides.size());
    }

    void add(const ListRow& row, std::uint32_t pass, bool in_window) override {
        if (!in_window) return;
        outputs_.take(row);
        comparison_.add(row, pass);
    }
    void add_copy(const ListRow& row, std::uint32_t, bool in_window) override {
        if (in_window) outputs_.take(row);
    }

    std::optional<std::string> finish(const PassesDone&) override {
        // A side not named is named by the folder it lists.
        for (std::size_t side = 0; side < comparison_.sides.size(); ++side) {
            std::string name = line_.sides[side];
            if (name.empty() && side < outputs_.folders.size()) name = outputs_.folders[side];
            while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
            comparison_.sides[side] = name.empty() ? "." : name;
        }
        print_comparison(outputs_.out, line_.format.value_or(Format::Text), comparison_,
                         line_.list.three_digits);
        return std::nullopt;
    }

private:
    const CommandLine& line_;
    ModeOutputs& outputs_;
    Comparison comparison_;
};

// --history and the page: every run of the players asked for is held, since
// the window's improvements are measured against every earlier run.
class HeldMode final : public ModeSink {
public:
    HeldMode(const CommandLine& line, ModeOutputs& outputs) : line_(line), outputs_(outputs) {}

    void add(const ListRow& row, std::uint32_t pass, bool in_window) override {
        held_.add(row, pass);
        if (in_window && line_.mode == Mode::Report) outputs_.take(row);
    }
    void add_copy(const ListRow& row, std::uint32_t, bool in_window) override {
        if (in_window && line_.mode == Mode::Report) outputs_.take(row);
    }

    std::optional<std::string> finish(const PassesDone& done) override {
        const TimeWindow window{line_.since, line_.until};
        if (line_.mode == Mode::Report) {
            // As stat.txt: a folder that could not be listed leaves the old page.
            if (!done.complete) return std::nullopt;
            return write_page(line_.report->c_str(), report_page({held_, line_.list.three_digits, done.listed,
                                                                  done.selected, window}));
        }
        const std::vector<LevelHistory> history = personal_best_history(held_, window);
        ListRow row;
        for (const LevelHistory& level : history) {
            for (const Improvement& i : level.improvements) {
                held_.get(i.row, row);
                outputs_.take(row);
            }
        }
        print_history(
            outputs_.out, line_.format.value_or(Format::Text), held_, history,
            [this](std::size_t i) { return outputs_.path(held_.pass(i), held_[i].rec_file); },
            line_.list.three_digits);
        return std::nullopt;
    }

private:
    const CommandLine& line_;
    ModeOutputs& outputs_;
    HeldRows held_;
};

}  // namespace

std::unique_ptr<ModeSink> make_mode(const CommandLine& line, ModeOutputs& outputs) {
    std::unique_ptr<ModeSink> mode;
    switch (line.mode) {
        // A run's copies tie with it, and the first listed is shown: the rows alone.
        case Mode::List:
        case Mode::Best: return std::make_unique<RowsMode>(line, outputs);
        case Mode::Summary: mode = std::make_unique<SummaryMode>(line, outputs); break;
        case Mode::History:
        case Mode::Report: mode = std::make_unique<HeldMode>(line, outputs); break;
        case Mode::Compare: mode = std::make_unique<CompareMode>(line, outputs); break;
    }
    // Every figure of progress counts a run's copies once: a compared side's
    // within its own runs, since a friend's copy of a run is the friend's too.
    return std::make_unique<CopiesMerged>(std::move(mode), outputs, TimeWindow{line.since, line.until},
                                          line.mode == Mode::Compare);
}
