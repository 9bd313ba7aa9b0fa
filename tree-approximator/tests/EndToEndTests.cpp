/*
 * Runs the built program as a separate process in scratch directories and judges it by exit
 * status, standard streams and the files left behind. Most tests start from one valid set of input
 * files, change one or two of them with writeInput, and run the program there. The History tests
 * don't rely on stored output: they parse the report, replay the selection of recorded units and
 * recompute each formula, then compare that with the script and evaluation files. Where a run has
 * to be repeatable, a prefix that freezes the clock goes before the command.
 */
#include "e2e.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// The path comes from a macro that the build must define. It is kept as a string because tests put
// the clock prefix in front of it to form one command.
const std::string binary = SORVANTA_BINARY;
const std::vector<std::string> inputNames = {"nodes.in", "parameters.in", "points.in"};

using Files = std::map<std::string, std::string>;

// The baseline that each case alters. nodes.in holds two counted lists, terminals and then
// functions; points.in holds a count and then x y pairs; parameters.in is read by position,
// starting with population size, maximal depth, iterations and units to plot, with the mutation
// probability seventh.
const Files validInput = {
    {"nodes.in", "2 var const 4 + - * sin"},
    {"parameters.in", "20 3 5 3 30 10 10"},
    {"points.in", "3 0 0 1 1 2 2"},
};

// The valid input files with `changes` applied; a file changed to "<missing>" is left out.
void writeInput(const e2e::TempDir& dir, const Files& changes) {
    // Changes go into a copy, so the shared baseline stays intact for the next case. A change
    // replaces the whole content of a file, not a part of it.
    Files files = validInput;
    for (const auto& [name, content] : changes)
        files[name] = content;
    for (const auto& [name, content] : files)
        if (content != "<missing>")
            dir.write(name, content);
}

TEST(BadInput, EndsWithOneLineAndStatusOneBeforeWritingAnything) {
    struct Case {
        Files changes;
        std::string message;
    };
    // Each case spoils a single file and leaves the other two valid, so the message can only stem
    // from that file. An empty parameters.in is reported as a population size of 0, which shows
    // that absent numbers count as 0. In the last case y runs from -1e154 to 1e154; the range
    // 2e154 squared is 4e308, above the largest double of about 1.8e308.
    const Case cases[] = {
        {{{"nodes.in", "<missing>"}}, "nodes.in: cannot be opened: No such file or directory"},
        {{{"parameters.in", "<missing>"}},
         "parameters.in: cannot be opened: No such file or directory"},
        {{{"points.in", "<missing>"}}, "points.in: cannot be opened: No such file or directory"},
        {{{"nodes.in", "two var const"}},
         "nodes.in: the count of terminal names is missing or not an integer"},
        {{{"nodes.in", "1 var"}},
         "nodes.in: the count of function names is missing or not an integer"},
        {{{"nodes.in", "99999999999 var"}},
         "nodes.in: the count of terminal names is out of range"},
        {{{"nodes.in", "3 var const"}}, "nodes.in: the file ends after 2 of 3 terminal names"},
        {{{"nodes.in", "1 var 3\n+\n-\n"}}, "nodes.in: the file ends after 2 of 3 function names"},
        {{{"nodes.in", "0 2 + -"}}, "nodes.in: no terminal names: every tree needs leaves"},
        {{{"nodes.in", "1 var 0"}},
         "nodes.in: no function names, but parameters.in lets trees grow inner nodes"},
        {{{"parameters.in", ""}}, "parameters.in: sizeOfPopulation is 0, must be at least 3"},
        {{{"parameters.in", "2 3 5 3 30 10 10"}},
         "parameters.in: sizeOfPopulation is 2, must be at least 3"},
        {{{"parameters.in", "20 -1 5 3 30 10 10"}},
         "parameters.in: maximalDepthOfTree is -1, must be at least 0"},
        {{{"parameters.in", "20 3 5 1 30 10 10"}},
         "parameters.in: unitsToPlot is 1, must not be 1"},
        {{{"parameters.in", "20 3 5 3 30 10 101"}},
         "parameters.in: mutationProbability is 101, must be from 0 to 100"},
        {{{"parameters.in", "20 3 5 3 30 10 -1"}},
         "parameters.in: mutationProbability is -1, must be from 0 to 100"},
        {{{"parameters.in", "20 3 99999999999 3 30 10 10"}},
         "parameters.in: numberOfIterations is out of range"},
        {{{"points.in", "three 0 0"}},
         "points.in: the count of points is missing or not an integer"},
        {{{"points.in", "0 1 1"}}, "points.in: the count of points is 0, must be at least 1"},
        {{{"points.in", "3 0 0 1 1"}},
         "points.in: point 3 of 3 is missing or not a pair of numbers"},
        {{{"points.in", "2 0 0 1"}}, "points.in: point 2 of 2 is missing or not a pair of numbers"},
        {{{"points.in", "2 0 0 1 one"}},
         "points.in: point 2 of 2 is missing or not a pair of numbers"},
        {{{"points.in", "2 0 0 1 inf"}}, "points.in: point 2 is not finite"},
        {{{"points.in", "2 nan 0 1 1"}}, "points.in: point 1 is not finite"},
        {{{"points.in", "2 0 0 1 1e999"}}, "points.in: point 2 is not finite"},
        {{{"points.in", "2 0 -1e154 1 1e154"}},
         "points.in: the range of y, 2e+154, is too large: its square is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        e2e::TempDir dir;
        writeInput(dir, c.changes);
        // Listed after the input is written and before the run, so the comparison at the end
        // catches an output file created before the input was rejected.
        const std::vector<std::string> before = dir.files();
        const e2e::Result result = e2e::run(binary, dir.path());
        EXPECT_EQ(result.status, 1);
        // Comparing the whole stream, not searching it, also rules out a second message.
        EXPECT_EQ(result.err, "Sorvanta: " + c.message + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(dir.files(), before);
    }
}

TEST(BadInput, InputThatIsADirectoryCannotBeRead) {
    e2e::TempDir dir;
    // The regular file has to be left out, or the directory created next could not take its name.
    writeInput(dir, {{"nodes.in", "<missing>"}});
    // On Linux a directory can be opened for reading and fails only at the first read, hence
    // "cannot be read" here and not "cannot be opened".
    std::filesystem::create_directory(dir.path() / "nodes.in");
    const e2e::Result result = e2e::run(binary, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Sorvanta: nodes.in: cannot be read: Is a directory\n");
}

TEST(EdgeInput, RunsToTheEnd) {
    // Inputs at the border of what is accepted. The first two have no function names, which
    // BadInput sees rejected under the baseline parameters, but here the depth is 0 or the fifth
    // parameter is 100. A y range of 1e-200 squares to 1e-400, which underflows to 0, and three
    // points with y = 2 have no range at all; neither may bring a nan into the report.
    const Files cases[] = {
        {{"nodes.in", "1 var 0"}, {"parameters.in", "20 0 5 3 30 10 10"}},
        {{"nodes.in", "1 var 0"}, {"parameters.in", "20 3 5 3 100 10 10"}},
        {{"parameters.in", "20 3 5 3 30 10"}}, // mutationProbability stays 0
        {{"points.in", "1 3 5"}},              // a single point: no range
        {{"points.in", "2 0 0 1 1e-200"}},     // a range whose square is 0
        {{"points.in", "3 0 2 1 2 2 2 trailing words"}},
        {{"nodes.in", "1 longerthanninecharacters 1 sin"}},
    };
    for (const Files& changes : cases) {
        e2e::TempDir dir;
        writeInput(dir, changes);
        const e2e::Result result = e2e::run(e2e::frozenClock() + binary, dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(dir.read("report.out").find("nan"), std::string::npos);
        // The first evaluation file exists only if at least one unit was recorded, so a run that
        // ends early without a result does not pass.
        EXPECT_TRUE(dir.exists("evalSample[1].out"));
    }
}

TEST(OutputFailure, NamesTheFileAndEndsWithStatusOne) {
    struct Case {
        std::string blocked;
        bool deviceFull;
        std::string message;
    };
    // A directory under the output's name makes creation fail. With deviceFull the name links to
    // /dev/full, which opens normally but refuses the data with "no space left", so the failure
    // shows only when the output is written.
    const Case cases[] = {
        {"report.out", false, "report.out: cannot be created: Is a directory"},
        {"plotting.out", false, "plotting.out: cannot be created: Is a directory"},
        {"evalSample[1].out", false, "evalSample[1].out: cannot be created: Is a directory"},
        {"report.out", true, "report.out: cannot be written"},
        {"plotting.out", true, "plotting.out: cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        e2e::TempDir dir;
        writeInput(dir, {});
        if (c.deviceFull)
            std::filesystem::create_symlink("/dev/full", dir.path() / c.blocked);
        else
            std::filesystem::create_directory(dir.path() / c.blocked);
        const e2e::Result result = e2e::run(binary, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Sorvanta: " + c.message + "\n");
    }
}

// Works on a copy of the example, so runs leave no output in the source directory. GoogleTest
// builds a new fixture for each test, which gives each one its own dir_.
class Example : public ::testing::Test {
  protected:
    void SetUp() override {
        // plotSample.in is not among the files writeInput supplies; the generated script names it
        // in each plot line, so gnuplot needs it beside the output.
        for (const char* name : {"nodes.in", "parameters.in", "points.in", "plotSample.in"})
            std::filesystem::copy_file(std::filesystem::path(SORVANTA_EXAMPLE) / name,
                                       dir_.path() / name);
    }
    e2e::TempDir dir_;
};

TEST_F(Example, RunsAndGnuplotReadsItsScript) {
    const e2e::Result result = e2e::run(binary, dir_.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(dir_.exists("evalSample[1].out"));
    // The script names its data files without a path, so gnuplot has to work in the directory of
    // the run.
    EXPECT_EQ(e2e::gnuplotErrors(dir_.path(), "plotting.out"), "");
}

TEST_F(Example, RepeatsExactlyFromTheSameSecond) {
    const e2e::Result first = e2e::run(e2e::frozenClock() + binary, dir_.path());
    ASSERT_EQ(first.status, 0) << first.err;
    e2e::TempDir again;
    // By now dir_ also holds the output of the first run, so this copies everything and the next
    // loop removes the .out files. Otherwise a file the second run failed to write would still
    // compare equal.
    for (const std::string& name : dir_.files())
        std::filesystem::copy_file(dir_.path() / name, again.path() / name);
    for (const std::string& name : dir_.files())
        if (name.find(".out") != std::string::npos)
            std::filesystem::remove(again.path() / name);
    const e2e::Result second = e2e::run(e2e::frozenClock() + binary, again.path());
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    // The name lists must match first; the loop below reads each name from both directories.
    ASSERT_EQ(again.files(), dir_.files());
    for (const std::string& name : dir_.files())
        EXPECT_EQ(again.read(name), dir_.read(name)) << name;
}

// Both values stay as the text the report printed, because the plotting script is later compared
// character by character. The fitness becomes a number only for comparison.
struct Recorded {
    std::string fitness;
    std::string formula;
};

// The best unit of each generation, from the report, as written there.
std::vector<Recorded> bestOfEachGeneration(const std::string& report) {
    const std::vector<std::string> all = e2e::lines(report);
    std::vector<Recorded> best;
    // A block is eight lines: heading, three pairs of fitness and formula, and a blank line. The
    // condition asks for only seven, so the last block counts whether or not its blank line is
    // listed: 15 and 16 lines both give two blocks. Adding on the left also avoids subtracting
    // from an unsigned size, which would wrap for an empty report.
    for (std::size_t i = 0; i + 7 < all.size() + 1; i += 8) {
        // The heading must carry the number of blocks read so far, so generations count from 0
        // without gaps.
        EXPECT_EQ(all[i], std::to_string(best.size()) + ". GENERACIJA:");
        best.push_back({all[i + 1], all[i + 2]});
    }
    return best;
}

// The value of a formula as the program writes it, at x; the constants carry six digits only.
double formulaValue(const std::string& text, std::size_t& at, double xValue) {
    // A recursive descent over the text. The position is shared by reference, and each call leaves
    // it just past what it consumed, so the caller only has to skip its own brackets and blanks.
    const auto operand = [&] { return formulaValue(text, at, xValue); };
    if (text[at] == 'x') {
        ++at;
        return xValue;
    }
    // Text that starts with neither x nor a bracket is a function call, with the name reaching up
    // to the bracket. A name other than sin, cos or exp is evaluated as the absolute value.
    if (text[at] != '(') {
        const std::size_t open = text.find('(', at);
        const std::string name = text.substr(at, open - at);
        at = open + 1;
        const double a = operand();
        ++at;
        return name == "sin"   ? std::sin(a)
               : name == "cos" ? std::cos(a)
               : name == "exp" ? std::exp(a)
                               : std::fabs(a);
    }
    ++at;
    // A signed operand has to be tested before a number, since "(- (x))" and "(-2.5)" both go on
    // with a minus; only the first has a blank and a bracket after it. In "(- (x))" the operand
    // starts at 4 and ends at 5, and skipping two brackets gives 7, the length of the text.
    if (text.compare(at, 3, "+ (") == 0 || text.compare(at, 3, "- (") == 0) {
        const double sign = text[at] == '-' ? -1.0 : 1.0;
        at += 3;
        const double a = operand();
        at += 2;
        return sign * a;
    }
    if (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '-') {
        char* end = nullptr;
        const double number = std::strtod(text.c_str() + at, &end);
        // strtod stops at the closing bracket, and the 1 steps over it: "(2.5)" ends at 4 and
        // leaves the position at 5.
        at = static_cast<std::size_t>(end - text.c_str()) + 1;
        return number;
    }
    const double a = operand();
    // After the left operand the position is at the blank before the operator, which reaches to
    // the next blank. In "(x + (1))" that blank is at 2, the next at 4, so the operator is the one
    // character at 3 and the right operand starts at 5.
    const std::size_t blank = text.find(' ', at + 1);
    const std::string sign = text.substr(at + 1, blank - at - 1);
    at = blank + 1;
    const double b = operand();
    ++at;
    // A divisor of exactly 0 is replaced by 1e-8, so 1 / 0 gives 1e8 and not infinity. An operator
    // outside the four listed is taken as a power.
    return sign == "+"   ? a + b
           : sign == "-" ? a - b
           : sign == "*" ? a * b
           : sign == "/" ? a / (b == 0.0 ? 1e-8 : b)
                         : std::pow(a, b);
}

// Whether an evaluation file holds the formula's values at the x of each of its lines.
void expectValuesOf(const std::string& formula, const std::string& file) {
    for (const std::string& line : e2e::lines(file)) {
        double xValue = 0.0;
        double value = 0.0;
        // ASSERT_EQ returns from this helper alone, so a malformed line ends the check of this
        // file while the calling test goes on.
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &xValue, &value), 2) << line;
        std::size_t at = 0;
        const double expected = formulaValue(formula, at, xValue);
        // The tolerance is absolute near 0 and relative for large values: 0.001 at 0, 0.101 at
        // 100. It absorbs the digits lost when the constants were printed.
        EXPECT_NEAR(value, expected, 1e-3 * (1.0 + std::fabs(expected)))
            << formula << " at " << xValue;
    }
}

TEST(History, KeepsTheNewestCopiesAndNumbersThemOldestFirst) {
    // 3 and 2 limit the history, while 0 and -4 never equal its size, so nothing is dropped. 1 is
    // missing because the program rejects it.
    for (const int unitsToPlot : {3, 2, 0, -4}) {
        for (const char* instant : {"2026-01-01 12:00:00", "2026-03-04 05:06:07"}) {
            SCOPED_TRACE(std::to_string(unitsToPlot) + " at " + instant);
            e2e::TempDir dir;
            writeInput(dir,
                       {{"parameters.in", "30 4 25 " + std::to_string(unitsToPlot) + " 30 10 20"},
                        {"points.in", "5 0 1 1 2 2 5 3 10 4 17"}});
            // A file numbered beyond this run's history; the last check of the loop expects it
            // untouched.
            dir.write("evalSample[99].out", "left from an earlier run\n");
            const e2e::Result result = e2e::run(e2e::frozenClock(instant) + binary, dir.path());
            ASSERT_EQ(result.status, 0) << result.err;

            std::vector<Recorded> history;
            int records = 0;
            for (const Recorded& best : bestOfEachGeneration(dir.read("report.out"))) {
                // Only a strict improvement is recorded, judged on the six printed decimals; an
                // equal fitness is skipped.
                if (!history.empty() &&
                    std::stod(best.fitness) <= std::stod(history.back().fitness))
                    continue;
                history.push_back(best);
                ++records;
                // The oldest entry goes as soon as the size reaches the limit, so at most
                // unitsToPlot - 1 remain. With 3, records A, B, C leave B, C, and a further D
                // leaves C, D.
                if (static_cast<int>(history.size()) == unitsToPlot)
                    history.erase(history.begin());
            }
            // With a limit of 3 the first drop happens at the third record; a run with fewer would
            // leave that rule untested.
            ASSERT_GE(records, 3) << "the run should improve more often";
            std::string script;
            const std::size_t n = history.size();
            // Numbers follow the position in the remaining history, not the order of recording:
            // after a drop, the oldest unit left becomes 1.
            for (std::size_t i = 0; i < n; ++i) {
                const std::string number = std::to_string(i + 1);
                script += "plot \"plotSample.in\", \"evalSample[" + number + "].out\", " +
                          history[i].formula + "\n";
                script += "pause -1 \"[" + number + "/" + std::to_string(n) +
                          "]   fitness: " + history[i].fitness + "\"\n\n";
                const std::string values = dir.read("evalSample[" + number + "].out");
                EXPECT_EQ(e2e::lines(values).size(), 5u);
                expectValuesOf(history[i].formula, values);
            }
            EXPECT_EQ(dir.read("plotting.out"), script);
            EXPECT_FALSE(dir.exists("evalSample[" + std::to_string(n + 1) + "].out"));
            EXPECT_EQ(dir.read("evalSample[99].out"), "left from an earlier run\n");
        }
    }
}

TEST(History, NoGenerationWritesEmptyFilesAndNoScreen) {
    e2e::TempDir dir;
    // The third parameter, the number of iterations, is 0. The report and the script are still
    // created, but empty, and there is no evaluation file.
    writeInput(dir, {{"parameters.in", "20 3 0 3 30 10 10"}});
    const e2e::Result result = e2e::run(binary, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.read("report.out"), "");
    EXPECT_EQ(dir.read("plotting.out"), "");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"nodes.in", "parameters.in", "plotting.out",
                                                     "points.in", "report.out"}));
}

TEST(Screen, BannerStandsAtItsRowsAboveTheLastTwoUnits) {
    e2e::TempDir dir;
    // With unitsToPlot 0 the script keeps every recorded unit, so its end can serve as the
    // reference for the screen. The depth of 2 keeps formulas short; a line wrapping at 120
    // columns would shift the rows below it.
    writeInput(dir,
               {{"parameters.in", "30 2 20 0 30 10 20"}, {"points.in", "5 0 1 1 2 2 5 3 10 4 17"}});
    e2e::Terminal terminal(e2e::frozenClock() + binary, dir.path(), 120, 40);
    ASSERT_EQ(terminal.wait(), 0);
    const std::vector<std::string> screen = terminal.screen();
    const std::vector<std::string> banner = {
        "Harlova",
        "Veskaro",
        "",
        "PROJEKT",
        "",
        "Evolucijski algoritmi",
        "Demonstracija rada evolucijskih algoritama: Genetsko programiranje",
        "Aproksimacijski problem",
        "",
        "student: Pelidra (5190283746)",
        "voditelj: doc. dr. sc. Osveno",
        "",
        "Sorvanta v1.2 (sijecanj 2008.)",
        "",
        "",
    };
    // Two units of three rows each follow the 15 banner rows, so at least 21 rows must exist
    // before they are indexed.
    ASSERT_GE(screen.size(), banner.size() + 6);
    for (std::size_t row = 0; row < banner.size(); ++row)
        EXPECT_EQ(screen[row], banner[row]) << "row " << row + 1;

    // The script lists every recorded unit; the screen shows the last two, older first.
    std::vector<std::string> expected;
    const std::vector<std::string> script = e2e::lines(dir.read("plotting.out"));
    // Each unit takes three lines of script: plot, pause and a blank one. With fewer than six the
    // unsigned subtraction below would wrap.
    ASSERT_GE(script.size(), 6u);
    for (std::size_t i = script.size() - 6; i < script.size(); i += 3) {
        const std::string& plot = script[i];
        const std::string& pause = script[i + 1];
        // 9 is the length of "fitness: ", and 8 characters hold one digit, the point and six
        // decimals, as in 0.750000. The 7 in the next line likewise skips the text from ".out" to
        // the blank before the formula.
        expected.push_back(pause.substr(pause.find("fitness: ") + 9, 8));
        expected.push_back(plot.substr(plot.find(".out\", ") + 7));
        expected.push_back("");
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(screen[banner.size() + i], expected[i]) << "row " << banner.size() + i + 1;
}

} // namespace
