#include "TestSupport.h"

namespace {

using test::constant;
using test::node;
using test::variable;

// The fitness is stored as given, not computed from the tree, so a test can pair any tree with any
// value.
std::unique_ptr<Unit> unitWith(x* root, double fitness) {
    auto unit = std::make_unique<Unit>();
    unit->root = root;
    unit->fitness = fitness;
    return unit;
}

// What `write` puts into a stream, read back.
template <typename Write> std::string written(Write write) {
    std::FILE* file = std::tmpfile();
    write(file);
    // The stream was just written; it must be repositioned before it can be read.
    std::rewind(file);
    std::string text;
    // The character is held in an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

TEST(Report, BlockHoldsTheThreeBestUnits) {
    // Set by hand to match the four units pushed below, since the population is built empty.
    sizeOfPopulation = 4;
    Population population(0, 0);
    population.units.push_back(unitWith(variable(), 0.5));
    population.units.push_back(unitWith(constant(2.5), 0.25));
    population.units.push_back(unitWith(node(sumKind, {variable(), constant(1)}), 0.25));
    population.units.push_back(unitWith(constant(7), 0.125));
    EXPECT_EQ(written([&](std::FILE* file) { population.report(file, 12); }),
              "12. GENERACIJA:\n0.500000\nx\n0.250000\n(2.5)\n0.250000\n(x + (1))\n\n");

    // The block follows the stored order and does not sort: the second unit now has a lower
    // fitness than the third but still comes before it. 0.1234567 also shows the rounding to
    // 0.123457.
    population.units[0]->fitness = 1.0;
    population.units[1]->fitness = 0.1234567;
    EXPECT_EQ(written([&](std::FILE* file) { population.report(file, 0); }),
              "0. GENERACIJA:\n1.000000\nx\n0.123457\n(2.5)\n0.250000\n(x + (1))\n\n");
}

TEST(Plotting, LinesNameTheUnitsDataFileAndPosition) {
    const auto unit = unitWith(node(sineKind, {variable()}), 0.75);
    // The index counts from 0 and is printed plus one, so 11 gives 12, while the total of 15 is
    // printed as passed.
    EXPECT_EQ(written([&](std::FILE* file) { forPlotting(file, 11, 15, unit.get()); }),
              "plot \"plotSample.in\", \"evalSample[12].out\", sin(x)\n"
              "pause -1 \"[12/15]   fitness: 0.750000\"\n\n");
}

TEST(Plotting, WholeConstantsGetAPointSoThatGnuplotComputesInReals) {
    const auto unit = unitWith(
        node(quotientKind, {constant(161976), node(productKind, {constant(2.5), constant(-3)})}),
        0.5);
    EXPECT_EQ(written([&](std::FILE* file) { forPlotting(file, 0, 1, unit.get()); }),
              "plot \"plotSample.in\", \"evalSample[1].out\", "
              "((161976.0) / ((2.5) * (-3.0)))\n"
              "pause -1 \"[1/1]   fitness: 0.500000\"\n\n");

    sizeOfPopulation = 3;
    Population population(0, 0);
    for (int i = 0; i < 3; ++i)
        population.units.push_back(unitWith(Unit::copyTree(unit->root), 0.5));
    const std::string block = written([&](std::FILE* file) { population.report(file, 0); });
    EXPECT_NE(block.find("\n((161976) / ((2.5) * (-3)))\n"), std::string::npos) << block;
}

class EvaluationFile : public test::InTempDir {};

TEST_F(EvaluationFile, ListsTheValuesInTheSamplesOrder) {
    // The expected lines come at x = 1, 2, 0, the ascending order of their y values -1, 2, 5, not
    // the order given here. The second column is the unit's own value, not the sample's y.
    test::useSample({{0, 5}, {1, -1}, {2, 2}});
    const auto unit = unitWith(variable(), 1.0);
    makeEvalSample(1, unit.get());
    EXPECT_EQ(dir_.read("evalSample[1].out"),
              "1.000000 1.000000\n2.000000 2.000000\n0.000000 0.000000\n");
    const auto square = unitWith(node(productKind, {variable(), variable()}), 1.0);
    // The number goes into the file name unchanged, unlike the index passed to forPlotting.
    makeEvalSample(40, square.get());
    EXPECT_EQ(dir_.read("evalSample[40].out"),
              "1.000000 1.000000\n2.000000 4.000000\n0.000000 0.000000\n");
}

TEST(Screen, ShowsTheBannerAndTheLastTwoRecordedUnits) {
    // The banner starts with the terminal sequences that clear the screen and move the cursor to
    // the top left.
    const std::string banner = "\033[2J\033[H"
                               "Harlova\nVeskaro\n\nPROJEKT\n\nEvolucijski algoritmi\n"
                               "Demonstracija rada evolucijskih algoritama: Genetsko "
                               "programiranje\nAproksimacijski problem\n\n"
                               "student: Pelidra (5190283746)\n"
                               "voditelj: doc. dr. sc. Osveno\n\n"
                               "Sorvanta v1.2 (sijecanj 2008.)\n\n\n";
    std::vector<std::unique_ptr<Unit>> history;
    // Entry n is the text expected with n units in the history; from the third unit on, the oldest
    // one shown drops out.
    const std::vector<std::string> shown = {
        "",
        "0.100000\n(1)\n\n",
        "0.100000\n(1)\n\n0.200000\n(2)\n\n",
        "0.200000\n(2)\n\n0.300000\n(3)\n\n",
        "0.300000\n(3)\n\n0.400000\n(4)\n\n",
        "0.400000\n(4)\n\n0.500000\n(5)\n\n",
    };
    // The history grows by one unit per pass and is shown each time, beginning with an empty one.
    for (std::size_t n = 0; n < shown.size(); ++n) {
        if (n > 0)
            history.push_back(
                unitWith(constant(static_cast<double>(n)), 0.1 * static_cast<double>(n)));
        testing::internal::CaptureStdout();
        onScreen(history);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), banner + shown[n]) << n << " units";
    }
}

} // namespace
