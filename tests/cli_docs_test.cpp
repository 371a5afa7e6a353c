// What the documentation shows is what the programs print.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/cli_run.h"
namespace {

// The committed samples are what the project's writer makes, and list as shown.
TEST(Examples, AreTheWritersOutputAndListAsDocumented) {
    TempDir fresh;
    ASSERT_EQ(std::system(("'" WRITE_EXAMPLES "' '" + fresh.path().string() + "'").c_str()), 0);
    for (const auto& e : fs::directory_iterator(CLOCKR_EXAMPLES "/rec"))
        EXPECT_EQ(read_file(e.path()), read_file(fresh.path() / e.path().filename())) << e.path();

    const std::string cmd = "cd '" CLOCKR_EXAMPLES "' && '" CLOCKR_CLI "' --three-digits >'" +
                            (fresh.path() / "out").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(read_file(fresh.path() / "out"),
              "duel.rec      Duel.lev      m   not finished\n"
              "duo_warmup.recinternal 7    m   0:59.999\n"
              "first_try.rec internal 1    s   0:27.472\n"
              "forest.rec    Forest.lev    s   1:08.681\n"
              "hour.rec      Marathon.lev  s   60:00.000\n"
              "last_level.recinternal 55   s   not finished\n");
}

// The manual's example of --best is what the program prints over runs like
// those it names: a level's single- and two-player bests apart.
TEST(Manual, BestExampleIsWhatTheProgramPrints) {
    std::string command, shown;
    bool in_example = false;
    for (std::string line : lines_of(read_file(CLOCKR_MANUAL))) {
        for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
        if (line.rfind("$ korvo-clockr-cli --best", 0) == 0) {
            command = line.substr(2);
            in_example = true;
        } else if (in_example && line == ".EE") {
            break;
        } else if (in_example) {
            shown += line + "\n";
        }
    }
    ASSERT_NE(command, "");
    TempDir dir;
    fs::create_directory(dir.path() / "rec");
    write_file(dir / "rec/first_try.rec", single_player(on_level("QWQUU001.LEV", 12)));
    write_file(dir / "rec/duo_first.rec",
               two_player(on_level("QWQUU001.LEV", 14), on_level("QWQUU001.LEV", 14)));
    write_file(dir / "rec/duo_warmup.rec",
               two_player(on_level("QWQUU007.LEV", 26.208), on_level("QWQUU007.LEV", 21.5)));
    write_file(dir / "rec/forest.rec", single_player(on_level("Forest.lev", 30)));
    // The dates shown, in test_zone.
    set_modified(dir.path() / "rec/first_try.rec", 1772392500);   // 2026-03-01 20:15
    set_modified(dir.path() / "rec/duo_first.rec", 1772473200);   // 2026-03-02 18:40
    set_modified(dir.path() / "rec/duo_warmup.rec", 1772740980);  // 2026-03-05 21:03
    EXPECT_EQ(cli(dir, command.substr(std::string("korvo-clockr-cli ").size())).out, shown);
}

}  // namespace
