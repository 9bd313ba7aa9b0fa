#include "TestSupport.h"

#include <climits>
#include <cmath>
#include <set>

namespace {

using test::constant;
using test::generatorValue;
using test::node;
using test::variable;

constexpr const char* glibcFixture = "the fixture assumes glibc's rand sequence";
constexpr double largestRandom = 2147483647.0;

// A population of single-constant units with the given fitness values, in that order.
Population populationWith(const std::vector<double>& fitness) {
    Population population(0, 0);
    for (double value : fitness) {
        auto unit = std::make_unique<Unit>();
        unit->root = constant(value);
        unit->fitness = value;
        population.units.push_back(std::move(unit));
    }
    sizeOfPopulation = static_cast<int>(fitness.size());
    return population;
}

// The wheel as a walk from unit 0: while the value is not below the sum so far, add the next
// unit's fitness; the unit last added owns the value.
int walkedIndex(const std::vector<double>& fitness, double rouletteValue) {
    double partialSum = 0.0;
    int i = 0;
    while (i < static_cast<int>(fitness.size()) && rouletteValue >= partialSum) {
        partialSum += fitness[i];
        ++i;
    }
    return i - 1;
}

TEST(RouletteWheel, EachUnitOwnsItsHalfOpenStretch) {
    struct Case {
        std::vector<double> fitness;
        double rouletteValue;
        int index;
    };
    const Case cases[] = {
        {{0.5, 0.25, 0.25}, 0.0, 0},
        {{0.5, 0.25, 0.25}, 0.4999, 0},
        {{0.5, 0.25, 0.25}, 0.5, 1},
        {{0.5, 0.25, 0.25}, 0.7499, 1},
        {{0.5, 0.25, 0.25}, 0.75, 2},
        {{0.5, 0.25, 0.25}, 1.0, 2},
        {{0.5, 0.5, 0.0}, 0.4999, 0},
        {{0.5, 0.5, 0.0}, 0.5, 1},
        {{0.5, 0.5, 0.0}, 0.9999, 1},
        {{0.5, 0.5, 0.0}, 1.0, 2},
        {{0.0, 0.0, 0.0}, 0.0, 2},
        {{0.3}, 0.0, 0},
        {{0.3}, 0.3, 0},
        {{0.0, 0.25, 0.0, 0.0, 0.25}, 0.0, 1},
        {{0.0, 0.25, 0.0, 0.0, 0.25}, 0.25, 4},
        {{0.0, 0.25, 0.0, 0.0, 0.25}, 0.5, 4},
    };
    for (const Case& c : cases) {
        Population population = populationWith(c.fitness);
        EXPECT_EQ(population.rouletteIndex(c.rouletteValue), c.index)
            << "fitness " << testing::PrintToString(c.fitness) << ", value " << c.rouletteValue;
        population.buildWheel();
        EXPECT_EQ(population.rouletteIndex(c.rouletteValue), c.index)
            << "the built wheel, fitness " << testing::PrintToString(c.fitness) << ", value "
            << c.rouletteValue;
    }
}

TEST(RouletteWheel, SearchFindsTheUnitThatTheWalkFinds) {
    std::srand(17);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = randomInt(1, 60);
        std::vector<double> fitness;
        for (int i = 0; i < n; ++i) {
            const int kind = randomInt(0, 3);
            fitness.push_back(kind == 0 ? 0.0 : kind == 1 ? 1e-300 : randomDouble(0.0, 1.0));
        }
        Population population = populationWith(fitness);
        population.buildWheel();
        // Every partial sum, the values next to it, the total and beyond it.
        std::vector<double> values = {0.0, 1.0};
        double partialSum = 0.0;
        for (double value : fitness) {
            partialSum += value;
            values.insert(values.end(), {partialSum, std::nextafter(partialSum, 0.0),
                                         std::nextafter(partialSum, 2.0)});
        }
        ASSERT_EQ(population.wheel.back(), partialSum);
        for (int i = 0; i < 20; ++i)
            values.push_back(randomDouble(0.0, partialSum));
        for (double value : values)
            ASSERT_EQ(population.rouletteIndex(value), walkedIndex(fitness, value))
                << "fitness " << testing::PrintToString(fitness) << ", value " << value;
    }
}

// A population whose wheel has its total at the generator's largest value, so that a drawn
// rouletteValue is the generator's value itself: fitness `first`, then 12345, then whatever is left
// of the total; the restricted wheel leaves the unit of 12345 out of its total.
Population wheelEndingAtLargestRandom(double first, bool restricted) {
    return populationWith({first, 12345.0, largestRandom - (restricted ? 0.0 : 12345.0) - first});
}

TEST(RouletteWheel, DrawOnAStretchBoundaryTakesTheUnitThatStartsThere) {
    const int r = generatorValue(3, 0);
    ASSERT_GT(r, 12345) << "the fixture needs a larger first value from seed 3";
    struct Case {
        double first;
        int full, restricted; // the unit drawn by each wheel
    };
    // With first = r the value r lies on the end of unit 0's stretch, with first = r - 12345 on the
    // end of unit 1's: the unit after owns it.
    const Case cases[] = {
        {r + 1.0, 0, 0}, {static_cast<double>(r), 1, 2}, {r - 12344.5, 1, 2}, {r - 12345.0, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Population population = wheelEndingAtLargestRandom(c.first, false);
        ASSERT_EQ(population.rouletteIndex(static_cast<double>(r)), c.full);
        std::srand(3);
        EXPECT_EQ(population.fitnessRandomIndex(), c.full);
        Population restricted = wheelEndingAtLargestRandom(c.first, true);
        std::srand(3);
        EXPECT_EQ(restricted.restrictedRandomIndex({false, true, false}), c.restricted);
    }
}

TEST(RouletteWheel, LargestGeneratorValueDrawsTheEndOfTheWheel) {
    ASSERT_EQ(generatorValue(19869, 76430), 2147483647) << glibcFixture;
    Population population = populationWith({0.5, 0.5, 0.0});
    test::skipValues(19869, 76430);
    EXPECT_EQ(population.fitnessRandomIndex(), 2);
    population.buildWheel();
    test::skipValues(19869, 76430);
    EXPECT_EQ(population.fitnessRandomIndex(), 2);
}

TEST(RouletteWheel, OnlyTheFirstSizeOfPopulationUnitsTakePart) {
    Population population = populationWith({0.0, 0.0, 0.0, 1.0, 1.0});
    sizeOfPopulation = 3;
    EXPECT_EQ(population.rouletteIndex(0.5), 2);
    population.buildWheel();
    EXPECT_EQ(population.wheel, (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST(RouletteWheel, AllZeroFitnessAlwaysGivesTheLastUnit) {
    Population population = populationWith({0, 0, 0, 0});
    std::srand(4);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(population.fitnessRandomIndex(), 3);
}

TEST(RouletteWheel, RestrictedWheelTakesOnlyUnitsNotExcluded) {
    Population population = populationWith({0.5, 0.0, 0.25, 0.0});
    std::srand(8);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(population.restrictedRandomIndex({false, true, false, false}));
    EXPECT_EQ(seen, (std::set<int>{0, 2}));
    // Nothing left with fitness: a uniform choice among the units not excluded.
    seen.clear();
    for (int i = 0; i < 200; ++i)
        seen.insert(population.restrictedRandomIndex({true, false, true, false}));
    EXPECT_EQ(seen, (std::set<int>{1, 3}));
    // The excluded unit's stretch is taken out of the wheel: 0.3 against 0.1 is three to one.
    Population weighted = populationWith({0.5, 0.3, 0.1});
    int first = 0;
    for (int i = 0; i < 4000; ++i)
        first += weighted.restrictedRandomIndex({true, false, false}) == 1 ? 1 : 0;
    EXPECT_NEAR(first / 4000.0, 0.75, 0.03);
}

TEST(Replacement, ChildAppendedLastTakesTheFirstFreePlace) {
    Population population = populationWith({0, 1, 2, 3, 4, 5, 10, 20, 30, 40});
    sizeOfPopulation = 6;
    population.replace({true, false, false, true, false, false});
    std::vector<double> order;
    for (const auto& unit : population.units)
        order.push_back(unit->root->value);
    EXPECT_EQ(order, (std::vector<double>{0, 40, 30, 3, 20, 10}));
}

class Breeding : public ::testing::Test {
  protected:
    void SetUp() override { test::useTypicalRun(); }

    static std::vector<std::string> textsOf(const Population& population) {
        std::vector<std::string> texts;
        for (const auto& unit : population.units)
            texts.push_back(unit->unitToString());
        return texts;
    }

    // N units in descending order of fitness, each within the depth limit and with the fitness
    // of its own tree.
    static void expectSound(Population& population) {
        ASSERT_EQ(static_cast<int>(population.units.size()), sizeOfPopulation);
        for (std::size_t i = 0; i < population.units.size(); ++i) {
            Unit& unit = *population.units[i];
            if (i > 0) {
                ASSERT_GE(population.units[i - 1]->fitness, unit.fitness);
            }
            ASSERT_LE(test::heightOf(unit), maximalDepthOfTree);
            const double recorded = unit.fitness;
            unit.evaluateUnit();
            ASSERT_EQ(unit.fitness, recorded);
        }
    }
};

TEST_F(Breeding, EveryGenerationIsSound) {
    struct Case {
        int population, depth, leaf, reproduction, mutation;
    };
    const Case cases[] = {{30, 5, 20, 10, 10}, {7, 0, 50, -1, 100}, {20, 3, -1, 50, 100},
                          {3, 3, 0, 50, 100},  {25, 6, 40, 0, 0},   {12, 2, 10, 100, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.population);
        test::useParameters(c.population, c.depth, c.leaf, c.reproduction, c.mutation);
        for (unsigned seed = 1; seed <= 10; ++seed) {
            std::srand(seed);
            Population population(sizeOfPopulation, maximalDepthOfTree);
            for (int generation = 0; generation < 15; ++generation) {
                population.generateNextGeneration();
                expectSound(population);
            }
        }
    }
}

TEST_F(Breeding, ReproductionsKeepTheirUnitsAndCrossoversReplaceTheRest) {
    struct Case {
        int population, reproduction;
        unsigned seed;
        int survivors; // units of the generation before that are still there
    };
    const Case cases[] = {
        {200, 100, 2, 200}, // every place a reproduction, in a large population
        {9, -1, 6, 1},      // every step with room a crossover: the odd place reproduces
        {8, -1, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.population);
        test::useParameters(c.population, 4, 30, c.reproduction, 0);
        std::srand(c.seed);
        Population population(sizeOfPopulation, maximalDepthOfTree);
        for (int generation = 0; generation < 3; ++generation) {
            std::set<const Unit*> before;
            for (const auto& unit : population.units)
                before.insert(unit.get());
            population.generateNextGeneration();
            int survivors = 0;
            for (const auto& unit : population.units)
                survivors += before.count(unit.get()) != 0 ? 1 : 0;
            EXPECT_EQ(survivors, c.survivors);
        }
    }
}

TEST_F(Breeding, MutationCountStaysWithinItsBound) {
    // (percentage, N): the bound is percentage * N / 100 in integers.
    const std::pair<int, int> cases[] = {{10, 25}, {10, 29}, {20, 5}, {3, 30}, {0, 20}};
    const int bounds[] = {2, 2, 1, 0, 0};
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        test::useParameters(cases[c].second, 4, 30, 100, cases[c].first);
        std::set<int> counts;
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::srand(seed);
            Population population(sizeOfPopulation, maximalDepthOfTree);
            std::map<const Unit*, std::string> before;
            for (const auto& unit : population.units)
                before[unit.get()] = unit->unitToString();
            population.generateNextGeneration();
            int changed = 0;
            for (const auto& unit : population.units)
                changed += before.at(unit.get()) != unit->unitToString() ? 1 : 0;
            counts.insert(changed);
        }
        std::set<int> range;
        for (int count = 0; count <= bounds[c]; ++count)
            range.insert(count);
        EXPECT_EQ(counts, range) << cases[c].first << "% of " << cases[c].second;
    }
}

TEST(MutationLimit, IsThePercentageOfThePopulationRoundedDownForEveryPopulation) {
    struct Case {
        int percentage, population, limit;
    };
    const Case cases[] = {
        {10, 25, 2},
        {10, 29, 2},
        {3, 30, 0},
        {100, 42949671, 42949671},
        {100, INT_MAX, INT_MAX},
        {99, INT_MAX, 2126008810},
        {1, INT_MAX, 21474836},
    };
    for (const Case& c : cases) {
        test::useParameters(c.population, 0, 0, 0, c.percentage);
        EXPECT_EQ(mutationLimit(), c.limit) << c.percentage << "% of " << c.population;
    }
}

TEST_F(Breeding, CrossoverOfTwoLeavesSwapsTheParents) {
    test::useParameters(6, 0, 50, 10, 0);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::srand(seed);
        Population population(sizeOfPopulation, maximalDepthOfTree);
        const std::vector<std::string> texts = textsOf(population);
        std::srand(seed + 100);
        const int first = population.fitnessRandomIndex();
        int second = population.fitnessRandomIndex();
        while (second == first)
            second = population.fitnessRandomIndex();
        std::srand(seed + 100);
        population.crossOver();
        ASSERT_EQ(population.units.size(), 8u);
        EXPECT_EQ(population.units[6]->unitToString(), texts[second]);
        EXPECT_EQ(population.units[7]->unitToString(), texts[first]);
        population.units.resize(6);
    }
}

TEST_F(Breeding, CrossoverTakesEveryNodePairWithinTheDepthLimitAndNoOther) {
    // Parents of height 2 under the limit 2. Beside sin(sin(x)), a constant can stand anywhere:
    // the swaps at x (depth 2 plus height 0) and at the root (depth 0 plus height 2) reach the
    // limit exactly, each through one of the two tests, and which test depends on which parent is
    // drawn first. Beside cos(cos(x)), only nodes at the same depth can change places, and each
    // such pair reaches the limit: a stricter test would draw there forever, so a first case that
    // fails ends the test.
    using Texts = std::pair<std::string, std::string>; // the first child, then the second
    struct Case {
        x* (*second)();
        std::set<Texts> children;
    };
    const Case cases[] = {
        {[] { return constant(0.5); },
         {{"sin(sin((0.5)))", "x"},
          {"sin((0.5))", "sin(x)"},
          {"(0.5)", "sin(sin(x))"},
          {"x", "sin(sin((0.5)))"},
          {"sin(x)", "sin((0.5))"},
          {"sin(sin(x))", "(0.5)"}}},
        {[] { return node(cosineKind, {node(cosineKind, {variable()})}); },
         {{"sin(sin(x))", "cos(cos(x))"},
          {"cos(cos(x))", "sin(sin(x))"},
          {"sin(cos(x))", "cos(sin(x))"},
          {"cos(sin(x))", "sin(cos(x))"}}},
    };
    test::useParameters(2, 2, 50, 10, 0);
    for (const Case& c : cases) {
        Population population = populationWith({0.5, 0.5});
        for (const auto& unit : population.units)
            Unit::eraseTree(unit->root);
        population.units[0]->root = node(sineKind, {node(sineKind, {variable()})});
        population.units[1]->root = c.second();
        SCOPED_TRACE(population.units[1]->unitToString());
        std::set<Texts> children;
        for (unsigned seed = 1; seed <= 200; ++seed) {
            std::srand(seed);
            population.crossOver();
            ASSERT_EQ(population.units.size(), 4u);
            children.emplace(population.units[2]->unitToString(),
                             population.units[3]->unitToString());
            population.units.resize(2);
        }
        ASSERT_EQ(children, c.children);
    }
}

TEST_F(Breeding, RedrawsEndWhereTheyCouldRunForever) {
    // Three units, half of the steps reproductions: the wheel rarely meets the one unit left.
    test::useParameters(3, 3, 0, 50, 100);
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::srand(seed);
        Population population(sizeOfPopulation, maximalDepthOfTree);
        for (int generation = 0; generation < 30; ++generation)
            population.generateNextGeneration();
        EXPECT_EQ(population.units.size(), 3u);
    }
    // Every fitness 0: the wheel only ever gives the last unit.
    test::useParameters(5, 3, 30, 50, 0);
    std::srand(3);
    Population population(sizeOfPopulation, maximalDepthOfTree);
    for (const auto& unit : population.units)
        unit->fitness = 0.0;
    population.generateNextGeneration();
    EXPECT_EQ(population.units.size(), 5u);
}

// Unit 0 holds nearly the whole wheel and units 1 and 2 share the sliver at its end: a draw that
// must avoid unit 0 keeps missing, and after 1000 misses the restricted wheel of the units it may
// take decides.
const std::vector<double> sliverFitness = {1.0, 0.0005, 0.0005};

Population sliverPopulation() {
    Population population = populationWith(sliverFitness);
    for (int i = 0; i < 3; ++i)
        population.units[i]->root->value = 10.0 + i;
    return population;
}

// The position, in the generator's sequence from `seed`, of the first value that the full wheel
// of sliverPopulation puts past unit 0.
int firstDrawPastUnitZero(unsigned seed) {
    const double total = sliverFitness[0] + sliverFitness[1] + sliverFitness[2];
    std::srand(seed);
    for (int position = 0;; ++position)
        if (std::rand() * total / largestRandom >= sliverFitness[0])
            return position;
}

struct Redraw {
    unsigned seed;
    int pastUnitZero; // the position of the first value past unit 0, which the seed is chosen for
    int unit;         // the unit taken
    int consumed;     // the values taken from the generator
};

TEST_F(Breeding, ReproductionRedrawsAtMostAThousandTimes) {
    const Redraw cases[] = {
        {14, 0, 1, 1},         // met at once
        {2, 783, 1, 784},      // met at the 784th draw
        {4781, 999, 1, 1000},  // met at the 1000th draw, the last one allowed
        {1774, 1000, 2, 1001}, // met only at the 1001st: the restricted wheel decides instead
    };
    for (const Redraw& c : cases) {
        SCOPED_TRACE(c.seed);
        ASSERT_EQ(firstDrawPastUnitZero(c.seed), c.pastUnitZero) << glibcFixture;
        Population population = sliverPopulation();
        std::vector<bool> selected = {true, false, false};
        std::srand(c.seed);
        population.reproduce(selected);
        const int next = std::rand();
        EXPECT_EQ(next, generatorValue(c.seed, c.consumed));
        std::vector<bool> expected = {true, false, false};
        expected[c.unit] = true;
        EXPECT_EQ(selected, expected);
    }
}

TEST_F(Breeding, CrossoverRedrawsItsSecondParentAtMostAThousandTimes) {
    test::useParameters(3, 0, 50, 10, 0);
    const Redraw cases[] = {
        {14, 0, 0, 2},          // the first parent is unit 1, the second met at once
        {2, 783, 1, 1 + 783},   // met at the 783rd draw
        {1774, 1000, 1, 1001},  // met at the 1000th draw
        {19660, 1001, 2, 1002}, // met only at the 1001st: the restricted wheel decides instead
    };
    for (const Redraw& c : cases) {
        SCOPED_TRACE(c.seed);
        ASSERT_EQ(firstDrawPastUnitZero(c.seed), c.pastUnitZero) << glibcFixture;
        Population population = sliverPopulation();
        std::srand(c.seed);
        population.crossOver();
        // Two leaves swap whole trees after one node draw in each: the second parent comes first.
        const int next = std::rand();
        EXPECT_EQ(next, generatorValue(c.seed, c.consumed + 2));
        ASSERT_EQ(population.units.size(), 5u);
        EXPECT_EQ(population.units[3]->root->value, 10.0 + c.unit);
    }
}

TEST_F(Breeding, TheLastPlaceStillDrawsItsNumber) {
    // Every fitness 0 and single leaves, so every draw is counted: a crossover takes its first
    // parent, 1000 second parents that are the first again, one from the rest, and one node in
    // each tree (1004 values); then the last place draws its number and reproduces with one
    // draw, and the mutation count takes one more.
    test::useParameters(3, 0, 50, -1, 0);
    std::srand(12);
    Population population(sizeOfPopulation, maximalDepthOfTree);
    for (const auto& unit : population.units)
        unit->fitness = 0.0;
    std::srand(13);
    population.generateNextGeneration();
    const int next = std::rand();
    EXPECT_EQ(next, generatorValue(13, 1 + 1004 + 1 + 1 + 1));
}

TEST_F(Breeding, ReproductionsThatFallBackChooseDuringBreedingAsOnTheirOwn) {
    // Unit 0 holds nearly the whole wheel, and every seventh unit has no fitness at all: once unit
    // 0 is selected, every reproduction misses a thousand times and falls back on the restricted
    // wheel, which during breeding keeps its list of the places left from one reproduction to the
    // next, until only units without fitness are left and each is equally likely.
    std::vector<double> fitness(40);
    for (std::size_t i = 0; i < fitness.size(); ++i)
        fitness[i] = 1e-9 * static_cast<double>(i % 7);
    fitness[0] = 1.0;
    const auto selectionOrder = [&fitness](bool breeding) {
        Population population = populationWith(fitness);
        if (breeding)
            population.buildWheel();
        std::srand(5);
        std::vector<bool> selected(fitness.size(), false);
        std::vector<int> order;
        for (std::size_t k = 0; k < fitness.size(); ++k) {
            const std::vector<bool> before = selected;
            population.reproduce(selected);
            for (std::size_t i = 0; i < selected.size(); ++i)
                if (selected[i] != before[i])
                    order.push_back(static_cast<int>(i));
        }
        order.push_back(std::rand());
        return order;
    };
    const std::vector<int> alone = selectionOrder(false);
    EXPECT_EQ(alone.size(), fitness.size() + 1);
    EXPECT_EQ(selectionOrder(true), alone);
}

TEST_F(Breeding, DrawsAfterBreedingSeeTheUnitsAsTheyAreThen) {
    test::useParameters(10, 3, 30, 50, 50);
    std::srand(21);
    Population population(sizeOfPopulation, maximalDepthOfTree);
    population.generateNextGeneration();
    EXPECT_TRUE(population.wheel.empty());
    for (const auto& unit : population.units)
        unit->fitness = 0.0;
    population.units[4]->fitness = 1.0;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(population.fitnessRandomIndex(), 4);
}

TEST_F(Breeding, SortPutsTheFittestFirst) {
    Population population = populationWith({0.2, 0.9, 0.2, 0.5});
    EXPECT_FALSE(sortByFitnessCriteria(population.units[0].get(), population.units[2].get()));
    EXPECT_FALSE(sortByFitnessCriteria(population.units[2].get(), population.units[0].get()));
    EXPECT_FALSE(sortByFitnessCriteria(population.units[1].get(), population.units[1].get()));
    population.sortUnits();
    std::vector<double> order;
    for (const auto& unit : population.units)
        order.push_back(unit->fitness);
    EXPECT_EQ(order, (std::vector<double>{0.9, 0.5, 0.2, 0.2}));
}

} // namespace
