#include "e2e.h"
#include "sorvanta_builders.h"

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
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

std::string exampleFile(const std::string& name) {
    std::ifstream in(std::filesystem::path(SORVANTA_EXAMPLE) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample of the example, whose points and nodes stand for an ordinary run.
const Files exampleInput = {{"nodes.in", exampleFile("nodes.in")},
                            {"points.in", exampleFile("points.in")}};

TEST(BadInput, EndsWithOneLineAndStatusOneBeforeWritingAnything) {
    struct Case {
        Files changes;
        std::string message;
    };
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
        {{{"parameters.in", "20 1001 5 3 30 10 10"}},
         "parameters.in: maximalDepthOfTree is 1001, must be at most 1000"},
        {{{"parameters.in", "3 20000 1 0 -1 0 0"},
          {"nodes.in", "1 var 1 abs"},
          {"points.in", "1 0 0"}},
         "parameters.in: maximalDepthOfTree is 20000, must be at most 1000"},
        {{{"parameters.in", "20 2147483647 5 0 30 10 10"},
          {"nodes.in", exampleInput.at("nodes.in")},
          {"points.in", exampleInput.at("points.in")}},
         "parameters.in: maximalDepthOfTree is 2147483647, must be at most 1000"},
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
        const std::vector<std::string> before = dir.files();
        const e2e::Result result = e2e::run(binary, dir.path());
        EXPECT_EQ(result.status, 1);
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

// The program under a limit on its time that only a program that never ends meets, however busy
// the machine.
const std::string boundedBinary =
    "timeout " + std::to_string(static_cast<int>(e2e::patience)) + " " + binary;

// A writer that never stops: spaces, digits, or what a file's items ask for, past any count.
struct EndlessInput {
    std::string name;
    std::string writer; // empty for a link to /dev/zero
};

TEST(BadInput, InputWithoutEndIsRefusedOnceItsItemsRunPast16MiB) {
    const EndlessInput cases[] = {
        {"nodes.in", ""},
        {"parameters.in", ""},
        {"points.in", ""},
        {"points.in", "tr '\\000' ' ' </dev/zero"},
        {"parameters.in", "tr '\\000' 7 </dev/zero"},
        {"nodes.in", "echo 2000000000; yes var"},
        {"points.in", "echo 2000000000; yes '0.5 1.5'"},
    };
    for (const EndlessInput& c : cases) {
        SCOPED_TRACE(c.name + " fed by " + (c.writer.empty() ? "/dev/zero" : c.writer));
        e2e::TempDir dir;
        writeInput(dir, {{c.name, "<missing>"}});
        e2e::Result result;
        if (c.writer.empty()) {
            std::filesystem::create_symlink("/dev/zero", dir.path() / c.name);
            result = e2e::run(boundedBinary, dir.path());
        } else {
            result = e2e::runFedBy(dir, c.name, c.writer, boundedBinary);
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "Sorvanta: " + c.name + ": its items do not end within its first 16 MiB\n");
        EXPECT_EQ(dir.files(), inputNames);
    }
}

TEST(EdgeInput, NothingAfterTheLastItemIsRead) {
    const EndlessInput cases[] = {
        {"nodes.in", "echo 2 var const 4 + - \\* sin; yes"},
        {"parameters.in", "echo 20 3 5 3 30 10 10; yes 99"},
        {"points.in", "echo 3 0 0 1 1 2 2; yes '0.5 1.5'"},
    };
    for (const EndlessInput& c : cases) {
        SCOPED_TRACE(c.writer);
        e2e::TempDir dir;
        writeInput(dir, {{c.name, "<missing>"}});
        const e2e::Result result = e2e::runFedBy(dir, c.name, c.writer, boundedBinary);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(e2e::lines(dir.read("report.out")).size(), 5u * 8u);
    }
}

TEST(EdgeInput, ItemsThatEndWithinTheFirst16MiBAreReadWhateverFollows) {
    constexpr std::size_t limit = 16 * 1024 * 1024;
    const std::string front = "1 0";
    const std::string lastItem = "2.5";
    const std::string behind = " 7 and more text";
    // Where the last item of "points.in" ends, counted in bytes from 1.
    for (const std::size_t end : {limit - 1, limit, limit + 1}) {
        SCOPED_TRACE(end);
        e2e::TempDir dir;
        writeInput(dir,
                   {{"points.in", front + std::string(end - front.size() - lastItem.size(), ' ') +
                                      lastItem + behind}});
        ASSERT_EQ(std::filesystem::file_size(dir.path() / "points.in"), end + behind.size());
        const e2e::Result result = e2e::run(binary, dir.path());
        if (end <= limit) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(e2e::lines(dir.read("evalSample[1].out")).size(), 1u);
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err,
                      "Sorvanta: points.in: its items do not end within its first 16 MiB\n");
            EXPECT_EQ(dir.files(), inputNames);
        }
    }
}

TEST(OutOfMemory, EndsWithTheMemoryLineAndStatusOne) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer runtime cannot start under a lowered address-space limit";
#endif
    const std::string limited = "ulimit -v 100000 && " + binary;
    struct Case {
        const char* what;
        Files changes;
        std::string message; // empty where either of the memory lines may come first
    };
    const Case cases[] = {
        {"a huge population", {{"parameters.in", "2000000000 0 1 0 30 10 10"}}, ""},
        {"a depth with no leaves",
         {{"nodes.in", "1 var 1 +"}, {"parameters.in", "3 40 1 0 -1 0 0"}},
         ""},
        {"a node list that outgrows memory",
         {{"nodes.in", "<missing>"}},
         "Sorvanta: memory: exhausted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::TempDir dir;
        writeInput(dir, c.changes);
        const e2e::Result result =
            c.message.empty() ? e2e::run(limited, dir.path())
                              : e2e::runFedBy(dir, "nodes.in", "echo 2000000000; yes var", limited);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("Sorvanta: memory: ", 0), 0u) << result.err;
        EXPECT_EQ(e2e::lines(result.err).size(), 1u) << result.err;
        if (!c.message.empty()) {
            EXPECT_EQ(result.err, c.message);
        }
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(dir.files(), inputNames);
    }
}

TEST(DeepTrees, TheDepthLimitRunsInAnEighthOfTheDefaultStack) {
    e2e::TempDir dir;
    writeInput(dir, {{"nodes.in", "1 var 1 abs"},
                     {"parameters.in", "3 1000 2 0 -1 0 0"},
                     {"points.in", "2 -0.5 0.5 2 2"}});
    const e2e::Result result = e2e::run("ulimit -s 1024 && " + binary, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string chain = test::absoluteChainText(deepestTreeLimit);
    std::string block;
    for (int i = 0; i < 3; ++i)
        block += "1.000000\n" + chain + "\n";
    EXPECT_EQ(dir.read("report.out"),
              "0. GENERACIJA:\n" + block + "\n1. GENERACIJA:\n" + block + "\n");
    EXPECT_EQ(dir.read("evalSample[1].out"), "-0.500000 0.500000\n2.000000 2.000000\n");
    EXPECT_NE(result.out.find("1.000000\n" + chain + "\n"), std::string::npos);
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

// The copies that the history holds at the end of the run, found from the report's best units
// by the rule of the run; `records` counts every copy ever made.
std::vector<Recorded> recordedUnits(const std::string& report, int unitsToPlot, int& records) {
    std::vector<Recorded> history;
    records = 0;
    for (const Recorded& best : bestOfEachGeneration(report)) {
        if (!history.empty() && std::stod(best.fitness) <= std::stod(history.back().fitness))
            continue;
        history.push_back(best);
        ++records;
        if (static_cast<int>(history.size()) == unitsToPlot)
            history.erase(history.begin());
    }
    return history;
}

// A formula as the script writes it: every whole constant with a decimal point.
std::string realConstants(const std::string& formula) {
    std::string written;
    for (std::size_t at = 0; at < formula.size(); ++at) {
        written += formula[at];
        if (formula[at] != '(')
            continue;
        const std::size_t close = formula.find(')', at);
        const std::string inside = formula.substr(at + 1, close - at - 1);
        const bool whole = !inside.empty() &&
                           inside.find_first_not_of("-0123456789") == std::string::npos &&
                           inside != "-";
        if (whole) {
            written += inside + ".0";
            at = close - 1;
        }
    }
    return written;
}

// The same formula as the report writes it: the points of whole constants left out again.
std::string wholeConstantsPlain(const std::string& formula) {
    std::string written;
    for (std::size_t at = 0; at < formula.size(); ++at) {
        if (formula.compare(at, 3, ".0)") == 0) {
            const std::size_t open = formula.rfind('(', at);
            const std::string number = formula.substr(open + 1, at - open - 1);
            if (number.find_first_not_of("-0123456789") == std::string::npos) {
                at += 1;
                continue;
            }
        }
        written += formula[at];
    }
    return written;
}

TEST(History, KeepsTheNewestCopiesAndNumbersThemOldestFirst) {
    for (const int unitsToPlot : {3, 2, 0, -4}) {
        for (const char* instant : {"2026-01-01 12:00:00", "2026-03-04 05:06:07"}) {
            SCOPED_TRACE(std::to_string(unitsToPlot) + " at " + instant);
            e2e::TempDir dir;
            writeInput(dir,
                       {{"parameters.in", "30 4 25 " + std::to_string(unitsToPlot) + " 30 10 20"},
                        {"points.in", "5 0 1 1 2 2 5 3 10 4 17"}});
            dir.write("evalSample[99].out", "left from an earlier run\n");
            const e2e::Result result = e2e::run(e2e::frozenClock(instant) + binary, dir.path());
            ASSERT_EQ(result.status, 0) << result.err;

            int records = 0;
            const std::vector<Recorded> history =
                recordedUnits(dir.read("report.out"), unitsToPlot, records);
            ASSERT_GE(records, 3) << "the run should improve more often";
            std::string script;
            const std::size_t n = history.size();
            for (std::size_t i = 0; i < n; ++i) {
                const std::string number = std::to_string(i + 1);
                script += "plot \"plotSample.in\", \"evalSample[" + number + "].out\", " +
                          realConstants(history[i].formula) + "\n";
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

// Gnuplot's value of `formula` at `xValue`, as it prints it; empty when it finds the value
// undefined, as it does for a division by zero.
std::string gnuplotValue(const e2e::TempDir& dir, const std::string& formula, double xValue) {
    char assignment[64];
    std::snprintf(assignment, sizeof assignment, "x = %.17g", xValue);
    dir.write("value.gp", std::string(assignment) + "\nset print \"-\"\nprint sprintf(\"%.17g\", " +
                              formula + ")\n");
    const e2e::Result result = e2e::run("gnuplot value.gp", dir.path());
    const std::vector<std::string> printed = e2e::lines(result.out);
    if (result.err.find("undefined value") != std::string::npos)
        return "";
    EXPECT_EQ(result.err, "") << formula;
    return printed.empty() ? "" : printed.front();
}

TEST(Plotting, GnuplotComputesEveryFormulaInReals) {
    // y from 1e5 to 1e6: a constant has six digits in front of its point, so it is written without
    // one, and Gnuplot would read it as an integer.
    std::string points = "20\n";
    std::string plotSample;
    for (int i = 0; i < 20; ++i) {
        const std::string pair =
            std::to_string(0.25 * i) + " " + std::to_string(100000 + 45000 * i) + "\n";
        points += pair;
        plotSample += pair;
    }
    e2e::TempDir dir;
    writeInput(dir, {{"nodes.in", "3 var const const 4 + - * /"},
                     {"parameters.in", "30 4 30 0 30 10 10"},
                     {"points.in", points}});
    dir.write("plotSample.in", plotSample);
    const e2e::Result result = e2e::run(e2e::frozenClock() + binary, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(e2e::gnuplotErrors(dir.path(), "plotting.out"), "");

    const std::string report = dir.read("report.out");
    const std::vector<std::string> script = e2e::lines(dir.read("plotting.out"));
    int integerResults = 0;
    for (std::size_t i = 0; i < script.size(); i += 3) {
        const std::string plotted = script[i].substr(script[i].find(".out\", ") + 7);
        const std::string reported = wholeConstantsPlain(plotted);
        EXPECT_EQ(realConstants(reported), plotted);
        EXPECT_NE(report.find("\n" + reported + "\n"), std::string::npos) << reported;
        for (const double xValue : {0.37, 1.91, 4.53}) {
            SCOPED_TRACE(plotted + " at " + std::to_string(xValue));
            std::size_t at = 0;
            const double real = formulaValue(plotted, at, xValue);
            const std::string value = gnuplotValue(dir, plotted, xValue);
            if (value.empty())
                continue; // a zero divisor, which Gnuplot leaves undefined
            EXPECT_DOUBLE_EQ(std::stod(value), real);
            const std::string asReported = gnuplotValue(dir, reported, xValue);
            integerResults += !asReported.empty() && std::stod(asReported) != real ? 1 : 0;
        }
    }
    EXPECT_GT(integerResults, 0) << "no formula of this run computes in integers as reported";
}

// The blocks of a report, each with its header and its empty last line; a block that was cut off
// counts as one too.
std::vector<std::string> reportBlocks(const std::string& report) {
    std::vector<std::string> blocks;
    for (const std::string& line : e2e::lines(report)) {
        if (line.find(". GENERACIJA:") != std::string::npos)
            blocks.emplace_back();
        if (!blocks.empty())
            blocks.back() += line + "\n";
    }
    return blocks;
}

struct StoppedRun {
    const char* what;
    Files input;
    std::string parameters; // with the number of generations left out, between %s
    bool interrupt;         // Ctrl+C in the terminal, or else SIGKILL
};

std::string withGenerations(const std::string& parameters, int generations) {
    const std::size_t at = parameters.find("%s");
    return parameters.substr(0, at) + std::to_string(generations) + parameters.substr(at + 2);
}

// A run from the frozen instant in `dir` of `input` with `parameters` for `generations`
// generations.
e2e::Result frozenRun(const e2e::TempDir& dir, Files input, const std::string& parameters,
                      int generations) {
    input["parameters.in"] = withGenerations(parameters, generations);
    writeInput(dir, input);
    return e2e::run(e2e::frozenClock() + binary, dir.path());
}

TEST(StoppedRun, KeepsEveryGenerationItFinishedEachBlockWhole) {
    std::string points = "100\n";
    for (int i = 0; i < 100; ++i)
        points += std::to_string(0.1 * i) + " " + std::to_string(0.01 * i * i) + "\n";
    const StoppedRun cases[] = {
        {"Ctrl+C in a run of the example", exampleInput, "50 8 %s 0 20 10 10", true},
        {"SIGKILL in a run whose blocks outgrow a stdio buffer",
         {{"nodes.in", "1 var 3 + - *"}, {"points.in", points}},
         "10 9 %s 0 -1 10 0",
         false},
    };
    for (const StoppedRun& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::TempDir dir;
        Files input = c.input;
        input["parameters.in"] = withGenerations(c.parameters, 1000000);
        writeInput(dir, input);
        // The shell outlives an interrupt of the run, to record that it ended. Only the program
        // runs on the frozen clock.
        dir.write("run.sh", "echo $$ > sorvanta.pid\nexec env " + e2e::frozenClock() + binary +
                                " > screen.out\n");
        e2e::Terminal terminal("trap : INT; sh run.sh", dir.path());
        ASSERT_TRUE(e2e::waitUntil([&] {
            const std::string pid = dir.read("sorvanta.pid");
            return (!pid.empty() && pid.back() == '\n' &&
                    reportBlocks(dir.read("report.out")).size() >= 3) ||
                   terminal.wait(0) != -1;
        }));
        ASSERT_EQ(terminal.wait(0), -1) << "the run ended before it was stopped";
        const int pid = std::stoi(dir.read("sorvanta.pid"));
        if (c.interrupt)
            terminal.sendKeys("C-c");
        else
            ::kill(pid, SIGKILL);
        ASSERT_NE(terminal.wait(), -1);
        const std::string report = dir.read("report.out");
        const std::string screen = dir.read("screen.out");
        const std::size_t finished = reportBlocks(report).size();
        ASSERT_GE(finished, 3u);

        // The same run, from the same second, to the generation after the last block.
        e2e::TempDir whole;
        const e2e::Result result =
            frozenRun(whole, c.input, c.parameters, static_cast<int>(finished) + 1);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> blocks = reportBlocks(whole.read("report.out"));
        std::string expected;
        for (std::size_t i = 0; i < finished; ++i)
            expected += blocks[i];
        EXPECT_TRUE(report == expected) << "the report ends in a block cut off, or lost some";
        // Every redraw comes after the blocks of the generations before it: a redraw that the
        // stopped run made beyond the generation after its last block would show a lost block.
        EXPECT_EQ(result.out.substr(0, screen.size()), screen);
    }
}

// Runs the program from the frozen instant in `dir` with the size of every file that it writes
// limited to `limit` bytes ("unlimited" for none), which refuses a write as a full disk does: the
// signal of the limit is ignored, so the write fails (EFBIG) instead of killing the program. The
// screen goes through a pipe, which the limit does not reach, into "screen.out"; `out` holds the
// exit status.
e2e::Result runWithFileSizeLimit(const e2e::TempDir& dir, const std::string& limit) {
    return e2e::run("{ { trap '' XFSZ; prlimit --fsize=" + limit + " env " + e2e::frozenClock() +
                        binary + "; echo $? >&3; } | cat > screen.out; } 3>&1",
                    dir.path());
}

TEST(OutputFailure, AFullDiskCutsTheReportBackToItsWholeBlocksAndEndsTheRunAtOnce) {
    const std::string parameters = "40 6 %s 0 20 10 10";
    const int generations = 30;
    Files input = exampleInput;
    input["parameters.in"] = withGenerations(parameters, generations);
    e2e::TempDir whole;
    const e2e::Result wholeRun = frozenRun(whole, input, parameters, generations);
    ASSERT_EQ(wholeRun.status, 0) << wholeRun.err;
    const std::vector<std::string> blocks = reportBlocks(whole.read("report.out"));
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(generations));
    std::vector<std::size_t> ends; // where each block ends in the report
    for (const std::string& block : blocks)
        ends.push_back((ends.empty() ? 0 : ends.back()) + block.size());

    struct Case {
        const char* what;
        std::string limit;
        int kept; // the whole blocks that the report keeps
    };
    const Case cases[] = {
        {"a limit inside the first block", std::to_string(ends[0] / 2), 0},
        {"a limit at the end of the third block", std::to_string(ends[2]), 3},
        {"a limit inside the eleventh block", std::to_string((ends[9] + ends[10]) / 2), 10},
        {"report.out on /dev/full", "unlimited", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::TempDir dir;
        writeInput(dir, input);
        const bool deviceFull = c.limit == "unlimited";
        if (deviceFull)
            std::filesystem::create_symlink("/dev/full", dir.path() / "report.out");
        const e2e::Result result = runWithFileSizeLimit(dir, c.limit);
        EXPECT_EQ(result.out, "1\n");
        EXPECT_EQ(result.err, "Sorvanta: report.out: cannot be written\n");
        if (!deviceFull) {
            std::string expected;
            for (int i = 0; i < c.kept; ++i)
                expected += blocks[i];
            EXPECT_TRUE(dir.read("report.out") == expected)
                << "the report ends in a block cut off, or lost some";
        }
        EXPECT_FALSE(dir.exists("plotting.out"));

        // The run ended at the block that it could not write: its screen is that of a run that
        // ends with that block's generation, and lacks the later redraws of the whole run.
        e2e::TempDir shorter;
        const e2e::Result shorterRun = frozenRun(shorter, input, parameters, c.kept + 1);
        ASSERT_EQ(shorterRun.status, 0) << shorterRun.err;
        ASSERT_NE(shorterRun.out, wholeRun.out) << "the whole run should redraw later on";
        EXPECT_EQ(dir.read("screen.out"), shorterRun.out);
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
    ASSERT_GE(screen.size(), banner.size() + 6);
    for (std::size_t row = 0; row < banner.size(); ++row)
        EXPECT_EQ(screen[row], banner[row]) << "row " << row + 1;

    // The screen shows the last two recorded units, older first, as the report writes them.
    int records = 0;
    const std::vector<Recorded> history = recordedUnits(dir.read("report.out"), 0, records);
    ASSERT_GE(history.size(), 2u);
    std::vector<std::string> expected;
    for (std::size_t i = history.size() - 2; i < history.size(); ++i)
        expected.insert(expected.end(), {history[i].fitness, history[i].formula, ""});
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(screen[banner.size() + i], expected[i]) << "row " << banner.size() + i + 1;
}

} // namespace
