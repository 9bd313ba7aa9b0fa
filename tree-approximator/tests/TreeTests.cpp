#include "TestSupport.h"

#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

namespace {

using test::constant;
using test::generatorValue;
using test::node;
using test::unitOf;
using test::variable;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// A range of one value makes the result known in advance while the draw still has to consume a
// generator value. The next value must then be the second one of seed 11, no matter which function
// drew.
TEST(Random, EachDrawTakesOneValueFromTheGenerator) {
    std::srand(11);
    EXPECT_EQ(randomInt(7, 7), 7);
    // Saved before any comparison, because generatorValue seeds the generator again.
    const int afterInt = std::rand();
    std::srand(11);
    EXPECT_EQ(randomDouble(2, 2), 2.0);
    const int afterDouble = std::rand();
    EXPECT_EQ(afterInt, generatorValue(11, 1));
    EXPECT_EQ(afterDouble, generatorValue(11, 1));
}

// Where the generator gives its smallest and its largest value: after `skipped` values from `seed`.
struct Position {
    unsigned seed;
    int skipped;
    int value;
};
constexpr Position smallestValue = {56771, 118481, 0};
constexpr Position largestValue = {19869, 76430, RAND_MAX};

// Seeds the generator so that its next value is the one at `position`.
void drawNext(const Position& position) {
    ASSERT_EQ(generatorValue(position.seed, position.skipped), position.value)
        << "this C library's generator differs from the one the fixture was found with";
    test::skipValues(position.seed, position.skipped);
}

TEST(Random, DoubleDrawsReachBothEnds) {
    struct Case {
        Position position;
        double a, b, drawn;
    };
    const Case cases[] = {
        {smallestValue, 0, 1, 0},
        {smallestValue, -3, 4, -3},
        {largestValue, 0, 1, 1},
        {largestValue, -3, 4, 4},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(drawNext(c.position));
        EXPECT_EQ(randomDouble(c.a, c.b), c.drawn) << c.position.seed << " from " << c.a;
    }
}

TEST(Random, IntegerDrawsTakeRangesUpToTheWholeOfInt) {
    struct Case {
        Position position;
        int a, b, drawn;
    };
    const Case cases[] = {
        {largestValue, 0, 100, 33}, // 2147483647 % 101
        {largestValue, -50, 50, -17},
        {largestValue, 0, INT_MAX, INT_MAX}, // 2^31 values
        {largestValue, -2, INT_MAX, INT_MAX - 2},
        {largestValue, INT_MIN, INT_MAX, -1}, // 2^32 values
        {smallestValue, INT_MIN, INT_MAX, INT_MIN},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(drawNext(c.position));
        EXPECT_EQ(randomInt(c.a, c.b), c.drawn) << "from " << c.a << " to " << c.b;
    }
}

TEST(Random, IndexDrawsTakeListsOfAnyLength) {
    struct Case {
        Position position;
        std::size_t count;
        int drawn;
    };
    const Case cases[] = {
        {largestValue, 1, 0},
        {largestValue, 101, 33},
        {largestValue, std::size_t{1} << 31, INT_MAX},
        {largestValue, (std::size_t{1} << 31) + 1, INT_MAX},
        {largestValue, std::size_t{1} << 40, INT_MAX},
        {smallestValue, std::size_t{1} << 40, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(drawNext(c.position));
        EXPECT_EQ(randomIndex(c.count), c.drawn) << c.count << " entries";
    }
}

TEST(Random, DrawsCoverTheirWholeRangeAndNoMore) {
    std::srand(5);
    std::set<int> seen;
    // With 101 possible results, 20000 draws give about 198 hits for each, so a missing value
    // points to the range and not to chance. A size of 101 with 0 as smallest and 100 as largest
    // means that every integer between was seen.
    for (int i = 0; i < 20000; ++i)
        seen.insert(randomInt(0, 100));
    EXPECT_EQ(seen.size(), 101u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 100);
    for (int i = 0; i < 20000; ++i) {
        const double value = randomDouble(-3, 4);
        ASSERT_GE(value, -3.0);
        ASSERT_LE(value, 4.0);
    }
}

// Sets the typical sample and nodes, a depth limit of 5 and a leaf percentage of 30 before each
// test. Tests may therefore overwrite these globals without affecting the next test of the
// fixture.
class Trees : public ::testing::Test {
  protected:
    void SetUp() override {
        test::useTypicalRun();
        test::useParameters(10, 5, 30, 10, 10);
    }
};

TEST_F(Trees, HeightLimitZeroMakesOneLeafWithoutALeafDraw) {
    struct Case {
        const char* terminal;
        int valuesTaken;
    };
    // One value picks the terminal and a constant takes a second one for its number. A needless
    // draw between leaf and function would raise these counts to 2 and 3.
    for (const Case c : {Case{"var", 1}, Case{"const", 2}}) {
        test::useNodes({c.terminal}, {"+"});
        std::srand(3);
        Unit unit;
        unit.root = Unit::generateRandomTree(0);
        EXPECT_EQ(unit.root->arity, 0);
        const int next = std::rand();
        EXPECT_EQ(next, generatorValue(3, c.valuesTaken)) << c.terminal;
    }
}

TEST_F(Trees, GrowthKeepsWithinTheLimitAndTheSampleRange) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::srand(seed);
        // The limits run through 0 to 5, so the case of a single leaf is included.
        const int limit = static_cast<int>(seed % 6);
        Unit unit(limit);
        ASSERT_LE(test::heightOf(unit), limit);
        TreeInformation information;
        unit.getTreeInformation(information);
        for (const auto& entry : information) {
            // An entry holds the address of the slot that points to the node, so one dereference
            // gives the node itself.
            const x* grown = *entry.first;
            if (grown->nodeKind == constantKind) {
                ASSERT_GE(grown->value, minimalY);
                ASSERT_LE(grown->value, maximalY);
            }
        }
    }
}

TEST_F(Trees, LeafPercentageDecidesTheShape) {
    test::useNodes({"var"}, {"+", "sin"});
    for (unsigned seed = 1; seed <= 50; ++seed) {
        std::srand(seed);
        // At 100 the root is already a leaf, so the height is 0 despite the limit of 5. At -1 no
        // leaf is drawn early, and every branch grows until the limit forces one.
        operandProbability = 100;
        Unit single(5);
        EXPECT_EQ(test::heightOf(single), 0);
        operandProbability = -1;
        Unit full(4);
        TreeInformation information;
        full.getTreeInformation(information);
        for (const auto& [slot, shape] : information) {
            // Height 0 marks a leaf; in a full tree each leaf lies at depth 4, the limit.
            if (shape.second == 0) {
                ASSERT_EQ(shape.first, 4);
            }
        }
    }
}

TEST_F(Trees, EqualSampleEndsMakeEveryConstantEqualToThem) {
    // minimalY and maximalY are both 2.5 here, so the range for constants has no width and the
    // drawn number must come out exactly.
    test::useSample({{0, 2.5}, {1, 2.5}});
    test::useNodes({"const"}, {"+"});
    std::srand(9);
    for (int i = 0; i < 20; ++i) {
        Unit unit(0);
        EXPECT_EQ(unit.root->value, 2.5);
    }
}

TEST(TreeInformationTest, ListsNodesPostOrderWithDepthAndHeight) {
    Unit unit;
    unit.root = node(sineKind, {node(sumKind, {variable(), constant(1.5)})});
    TreeInformation information;
    unit.getTreeInformation(information);
    x* sum = unit.root->children[0];
    // Each entry pairs the slot of a node with its depth and height, children before their parent.
    // For sin(x + 1.5) both leaves have depth 2 and height 0, the sum has 1 and 1, and the root
    // comes last with 0 and 2.
    const TreeInformation expected = {{&sum->children[0], {2, 0}},
                                      {&sum->children[1], {2, 0}},
                                      {&unit.root->children[0], {1, 1}},
                                      {&unit.root, {0, 2}}};
    EXPECT_EQ(information, expected);

    // A second call appends and does not clear the list: four old entries and four new ones make
    // 8, and the new ones start at index 4.
    unit.getTreeInformation(information);
    ASSERT_EQ(information.size(), 8u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), information.begin() + 4));

    // Beneath a leaf there is nothing to list, and the result is 0 whatever starting depth is
    // passed. The root's own entry does appear when getTreeInformation is called, as the single
    // leaf below shows.
    TreeInformation beneath;
    EXPECT_EQ(Unit::maximalDepthBeneath(sum->children[0], 7, beneath), 0);
    EXPECT_TRUE(beneath.empty());

    Unit leaf;
    leaf.root = variable();
    TreeInformation single;
    leaf.getTreeInformation(single);
    EXPECT_EQ(single, (TreeInformation{{&leaf.root, {0, 0}}}));
}

// Collects the address of every node and every children array of a tree. Both are separate
// allocations, so a copy that duplicated the nodes but kept an array would still be found.
std::set<const void*> blocksOf(const x* tree) {
    std::set<const void*> blocks = {tree};
    if (tree->children != nullptr)
        blocks.insert(tree->children);
    for (int i = 0; i < tree->arity; ++i) {
        const std::set<const void*> below = blocksOf(tree->children[i]);
        blocks.insert(below.begin(), below.end());
    }
    return blocks;
}

TEST_F(Trees, CopiesShareNothingAndOutliveTheirSource) {
    std::srand(21);
    auto source = std::make_unique<Unit>(5);
    // A lone leaf has no children array to share, so growth is repeated until the root is a
    // function. The generator is not seeded again in the loop, so each attempt differs.
    while (source->root->arity == 0)
        source = std::make_unique<Unit>(5);
    const std::string text = source->unitToString();
    const double fitness = source->fitness;

    Unit copied(*source);
    Unit assigned(3); // holds a tree that the assignment must release
    assigned = *source;
    for (const Unit* copy : {&copied, &assigned}) {
        EXPECT_EQ(copy->fitness, fitness);
        EXPECT_EQ(copy->unitToString(), text);
        std::set<const void*> shared;
        const std::set<const void*> mine = blocksOf(copy->root);
        const std::set<const void*> theirs = blocksOf(source->root);
        // The algorithm needs both ranges in the same sorted order, which std::set provides.
        std::set_intersection(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                              std::inserter(shared, shared.begin()));
        EXPECT_TRUE(shared.empty());
    }
    // Destroying the source first makes the next two checks depend on storage that the copies own
    // themselves.
    source.reset();
    EXPECT_EQ(copied.unitToString(), text);
    EXPECT_EQ(assigned.unitToString(), text);

    // Source and target are the same object here. An assignment that released its old tree before
    // copying would have nothing left to copy.
    Unit& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.unitToString(), text);

    const Unit empty;
    EXPECT_EQ(empty.root, nullptr);
    EXPECT_EQ(empty.fitness, 0.0);
}

// Stricter than ==, which treats 0.0 and -0.0 as equal and a NaN as different from itself.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Which of two NaN operands an operation passes on depends on the order in which the compiler
// gives them to the processor, so a NaN may stand for one of the other sign.
bool sameValue(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || sameBits(a, b);
}

// One hand-built tree with its expected text and its expected value at some points.
struct Evaluation {
    // Builds a fresh tree on each call, so that the table owns no nodes and the Unit in the loop
    // can take the result.
    std::function<x*()> tree;
    std::string text;
    std::vector<std::pair<double, double>> values; // xValue, value
};

TEST(Evaluation, ValuesAndTextsOfTrees) {
    const auto var = variable;
    const auto c = constant;
    const Evaluation cases[] = {
        {[&] {
             // At x = 1 this gives -2.5 + 1 / (1 - 3) = -3. At x = 3 the divisor is 0 and counts
             // as 1e-8, so the quotient is 9 / 1e-8 = 9e8 and the sum 9e8 - 7.5.
             return node(sumKind, {node(productKind, {c(-2.5), var()}),
                                   node(quotientKind, {node(powerKind, {var(), c(2)}),
                                                       node(differenceKind, {var(), c(3)})})});
         },
         "(((-2.5) * x) + ((x ** (2)) / (x - (3))))",
         {{1, -3}, {3, 9e8 - 7.5}}},
        {var, "x", {{-7.25, -7.25}, {1e300, 1e300}}},
        {[&] { return c(2.5); }, "(2.5)", {{0, 2.5}, {-100, 2.5}}},
        {[&] { return node(unaryPlusKind, {var()}); }, "(+ (x))", {{4, 4}}},
        {[&] { return node(negationKind, {c(-2.5)}); }, "(- ((-2.5)))", {{0, 2.5}}},
        {[&] { return node(negationKind, {c(0)}); }, "(- ((0)))", {{1, -0.0}}},
        {[&] { return node(negationKind, {node(absoluteKind, {var()})}); },
         "(- (abs(x)))",
         {{2, -2}, {-2, -2}}},
        {[&] { return node(exponentialKind, {node(cosineKind, {var()})}); },
         "exp(cos(x))",
         {{0, std::exp(1.0)}}},
        {[&] { return node(sineKind, {var()}); }, "sin(x)", {{1, std::sin(1.0)}}},
        {[&] {
             // The replacement divisor is positive, so the result keeps the sign of the dividend:
             // 3 gives 3e8 and -2 gives -2e8.
             return node(quotientKind, {var(), node(differenceKind, {var(), var()})});
         },
         "(x / (x - x))",
         {{3, 3e8}, {0, 0}, {-2, -2e8}}},
        {[&] {
             // The divisor is -0.0, which is replaced by the same positive 1e-8; the result is 2e8
             // and not -2e8.
             return node(quotientKind, {var(), node(negationKind, {c(0)})});
         },
         "(x / (- ((0))))",
         {{2, 2e8}}},
        {[&] {
             // exp(800) overflows to infinity, and infinity minus infinity is NaN. NaN does not
             // equal zero, so it is not replaced and passes through the division.
             return node(quotientKind,
                         {var(), node(differenceKind, {node(exponentialKind, {var()}),
                                                       node(exponentialKind, {var()})})});
         },
         "(x / (exp(x) - exp(x)))",
         {{800, nan}}},
        {[&] {
             // Only a divisor equal to zero is replaced. A tiny one such as 1e-300 divides as it
             // is and gives 1.
             return node(quotientKind, {c(1e-300), c(1e-300)});
         },
         "((1e-300) / (1e-300))",
         {{0, 1}}},
        {[&] {
             return node(quotientKind, {c(1), c(infinity)});
         },
         "((1) / (inf))",
         {{0, 0}}},
        {[&] {
             return node(powerKind, {var(), c(2)});
         },
         "(x ** (2))",
         {{-3, 9}}},
        {[&] {
             return node(powerKind, {c(2), var()});
         },
         "((2) ** x)",
         {{3, 8}}},
        {[&] {
             return node(differenceKind, {var(), c(3)});
         },
         "(x - (3))",
         {{5, 2}}},
        {[&] { return node(absoluteKind, {c(-infinity)}); }, "abs((-inf))", {{0, infinity}}},
    };
    for (const Evaluation& e : cases) {
        SCOPED_TRACE(e.text);
        Unit unit;
        unit.root = e.tree();
        EXPECT_EQ(unit.unitToString(), e.text);
        for (const auto& [xValue, value] : e.values) {
            const double result = Unit::evaluateTree(unit.root, xValue);
            double blockResult = 0.0;
            // A block of one point must give the same result as the walk.
            Unit::evaluateBlock(unit.root, &xValue, 1, &blockResult);
            EXPECT_PRED2(sameValue, blockResult, result) << "at x = " << xValue;
            // NaN compares unequal to itself, so EXPECT_EQ could not confirm it.
            if (std::isnan(value)) {
                EXPECT_TRUE(std::isnan(result)) << "at x = " << xValue;
            } else {
                EXPECT_EQ(result, value) << "at x = " << xValue;
            }
        }
    }
}

// Compares the block evaluation with the walk at every point of the sample and returns the
// walk's values.
std::vector<double> compareWithWalk(const x* tree) {
    std::vector<double> walked;
    double xValues[Unit::blockSize];
    double values[Unit::blockSize];
    for (int start = 0; start < sizeOfInputVector; start += Unit::blockSize) {
        // The last block may be shorter than the others; with provokingSample it holds 44 points.
        const int count = std::min(Unit::blockSize, sizeOfInputVector - start);
        for (int i = 0; i < count; ++i)
            xValues[i] = inputVector[start + i].first;
        Unit::evaluateBlock(tree, xValues, count, values);
        for (int i = 0; i < count; ++i) {
            walked.push_back(Unit::evaluateTree(tree, xValues[i]));
            EXPECT_PRED2(sameValue, values[i], walked.back()) << "at x = " << xValues[i];
        }
    }
    return walked;
}

// Points at which trees meet zero and negative-zero divisors (x - x, -x at 0 and -0, exp(-800)),
// infinities (exp(710), 1e200 * 1e200, 1.7e308 + 1.7e308), NaN (infinity minus infinity, a
// negative base to a broken power) and differences whose square overflows (1e155); with ordinary
// points, enough for two whole blocks and part of a third.
std::vector<Point> provokingSample() {
    std::vector<Point> points;
    for (double special :
         {0.0, -0.0, 5e-324, 1e-300, -2.5, 710.0, -800.0, 1e155, -1e155, 1e200, -1e300, 1.7e308})
        points.emplace_back(special, 1.0);
    // The 12 special points count towards the size, so the loop stops at two blocks plus 44 points
    // in total, however large a block is.
    for (int i = 0; points.size() < 2 * Unit::blockSize + 44; ++i) {
        const double xValue = -10.0 + 0.07 * i;
        points.emplace_back(xValue, 5.0 * std::sin(xValue));
    }
    return points;
}

TEST_F(Trees, BlockEvaluationMatchesTheWalkBitForBit) {
    test::useNodes({"var", "const"},
                   {"++", "--", "abs", "+", "-", "*", "/", "pow", "sin", "cos", "exp"});
    test::useSample(provokingSample());
    std::set<std::string> seen;
    // The trees of seed 17 meet every special value below with this C library's generator.
    ASSERT_EQ(generatorValue(17, 0), 1227918265);
    std::srand(17);
    for (int tree = 0; tree < 2000; ++tree) {
        const Unit unit(tree % 11);
        ASSERT_PRED2(sameBits, unit.fitness, test::walkFitness(unit.root)) << unit.unitToString();
        for (double value : compareWithWalk(unit.root)) {
            if (std::isnan(value))
                seen.insert("NaN");
            if (std::isinf(value))
                seen.insert(value > 0 ? "+infinity" : "-infinity");
            if (value == 0.0 && std::signbit(value))
                seen.insert("-0");
        }
        ASSERT_FALSE(HasFailure()) << unit.unitToString();
    }
    EXPECT_EQ(seen, (std::set<std::string>{"NaN", "+infinity", "-infinity", "-0"}));
}

TEST(Evaluation, TreesDeeperThanAnyGrownEvaluateAlike) {
    test::useSample({{0, 0}, {-0.0, 1}, {2, 2}, {3, -1}});
    x* tree = variable();
    // Each step wraps the tree so far as the left child, which gives a chain 5000 levels deep,
    // alternating sums and quotients. The right child is always x, so the points 0 and -0 bring a
    // zero divisor at every quotient. An evaluator that relied on the growth limit for its storage
    // or recursion would fail here.
    for (int depth = 0; depth < 5000; ++depth)
        tree = node(depth % 2 == 0 ? sumKind : quotientKind, {tree, variable()});
    const Unit unit = unitOf(tree);
    EXPECT_PRED2(sameBits, unit.fitness, test::walkFitness(unit.root));
    compareWithWalk(unit.root);
}

TEST(Evaluation, ConstantsWriteSixSignificantDigitsAndForGnuplotAPoint) {
    struct Case {
        double value;
        const char* plain;
        const char* real; // as Gnuplot must read it: never a whole number without a point
    };
    const Case cases[] = {
        {3, "(3)", "(3.0)"},
        {2.5, "(2.5)", "(2.5)"},
        {-2.5, "(-2.5)", "(-2.5)"},
        {1.0 / 3, "(0.333333)", "(0.333333)"},
        {12.3456789, "(12.3457)", "(12.3457)"},
        {-123.45678, "(-123.457)", "(-123.457)"},
        {1.5e6, "(1.5e+06)", "(1.5e+06)"},
        {0.0001, "(0.0001)", "(0.0001)"},
        {0.000123456789, "(0.000123457)", "(0.000123457)"},
        {0.00001234, "(1.234e-05)", "(1.234e-05)"},
        {0, "(0)", "(0.0)"},
        {-0.0, "(-0)", "(-0.0)"},
        {161976.4, "(161976)", "(161976.0)"},
        {-999999.7, "(-1e+06)", "(-1e+06)"},
        {100000, "(100000)", "(100000.0)"},
    };
    for (const Case& c : cases) {
        x* leaf = constant(c.value);
        EXPECT_EQ(Unit::treeToString(leaf), c.plain);
        EXPECT_EQ(Unit::treeToString(leaf, ConstantText::real), c.real);
        Unit::eraseTree(leaf);
    }
    Unit unit;
    unit.root = node(quotientKind, {constant(161976), node(sumKind, {variable(), constant(2.5)})});
    EXPECT_EQ(unit.unitToString(), "((161976) / (x + (2.5)))");
    EXPECT_EQ(unit.unitToString(ConstantText::real), "((161976.0) / (x + (2.5)))");
}

TEST(DeepTrees, AChainAtTheDepthLimitGoesThroughEveryWalk) {
    test::useNodes({"var"}, {"abs"});
    test::useSample({{-2, 2}, {3, 3}, {0.5, 0.5}});
    test::useParameters(3, deepestTreeLimit, -1, 0, 0);
    std::srand(5);
    auto grown = std::make_unique<Unit>(deepestTreeLimit);
    EXPECT_EQ(grown->fitness, 1.0); // the absolute value of x, which the sample holds
    TreeInformation information;
    grown->getTreeInformation(information);
    ASSERT_EQ(information.size(), static_cast<std::size_t>(deepestTreeLimit) + 1);
    EXPECT_EQ(information.back().second, std::make_pair(0, deepestTreeLimit));
    EXPECT_EQ(information.front().second, std::make_pair(deepestTreeLimit, 0));

    const Unit copy(*grown);
    grown.reset();
    EXPECT_EQ(Unit::evaluateTree(copy.root, -7.5), 7.5);
    const double xValue = -0.25;
    double value = 0.0;
    Unit::evaluateBlock(copy.root, &xValue, 1, &value);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(copy.unitToString(), test::absoluteChainText(deepestTreeLimit));
}

TEST(Fitness, ScoresTreesAgainstTheSample) {
    struct Case {
        const char* what;
        std::vector<Point> sample;
        std::function<x*()> tree;
        double fitness;
    };
    const std::vector<Point> diagonal = {{0, 0}, {1, 1}, {2, 2}};
    // x^(2000^(x - 1)): 0 at 0, 1 at 1, +infinity at 2.
    const auto overflowAtTwo = [] {
        // The inner power is 1/2000 at x = 0, 1 at x = 1 and 2000 at x = 2, and 2 to the power
        // 2000 exceeds the largest double.
        return node(
            powerKind,
            {variable(),
             node(powerKind, {constant(2000), node(differenceKind, {variable(), constant(1)})})});
    };
    // The diagonal has range 2, so errors are divided by 4: constant 1 misses by 1 twice and
    // scores 1 / (2/4 + 1). An invalid error counts as the squared range, so three NaN points give
    // 1 / (12/4 + 1) = 0.25 and a single infinity gives 0.5. Where the squared range is 0, through
    // equal y values or underflow, 1 takes its place, and two NaN points give 1/3.
    const Case cases[] = {
        {"exact", diagonal, variable, 1.0},
        {"constant 1", diagonal, [] { return constant(1); }, 1.0 / (2.0 / 4 + 1)},
        {"constant 0", diagonal, [] { return constant(0); }, 1.0 / (5.0 / 4 + 1)},
        {"NaN everywhere", diagonal, [] { return constant(nan); }, 0.25},
        {"+infinity at one point", diagonal, overflowAtTwo, 0.5},
        {"-infinity at one point", diagonal,
         [&] {
             // Equals x at 0 and 1, and at 2 subtracts infinity, so only that one point is
             // invalid.
             return node(differenceKind,
                         {variable(), node(differenceKind, {overflowAtTwo(), variable()})});
         },
         0.5},
        {"square overflows", diagonal, [] { return constant(1e200); }, 0.25},
        {"one point, exact", {{3, 5}}, [] { return constant(5); }, 1.0},
        {"one point, miss by 1", {{3, 5}}, [] { return constant(4); }, 0.5},
        {"equal y values", {{0, 2}, {1, 2}}, variable, 1.0 / (4 + 1 + 1)},
        {"equal y values, NaN", {{0, 2}, {1, 2}}, [] { return constant(nan); }, 1.0 / 3},
        {"range whose square underflows, NaN",
         {{0, 0}, {1, 1e-200}},
         [] { return constant(nan); },
         1.0 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sample must be in place before unitOf, which evaluates the fitness against it at
        // once.
        test::useSample(c.sample);
        const Unit unit = unitOf(c.tree());
        EXPECT_DOUBLE_EQ(unit.fitness, c.fitness);
    }

    test::useSample(diagonal);
    // The square of 1e150 is still finite, so the error is not replaced: the sum of about 3e300
    // divided by 4 gives a fitness near 1.3e-300. A very bad but valid tree thus scores far below
    // one that yields NaN, which gets 0.25.
    const Unit far = unitOf(constant(1e150));
    EXPECT_GT(far.fitness, 0.0);
    EXPECT_LT(far.fitness, 1e-299);
}

TEST(Fitness, InvalidMeansNaNOrInfinite) {
    EXPECT_TRUE(isInvalid(nan));
    EXPECT_TRUE(isInvalid(infinity));
    EXPECT_TRUE(isInvalid(-infinity));
    // The largest finite double and negative zero lie at the edges of what still counts as valid.
    EXPECT_FALSE(isInvalid(std::numeric_limits<double>::max()));
    EXPECT_FALSE(isInvalid(-0.0));
}

} // namespace
