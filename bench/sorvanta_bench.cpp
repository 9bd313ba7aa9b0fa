// Sorvanta's hot paths: the fitness of random trees, by the walk of one sample point at a time and
// by evaluateUnit's blocks of points; the fitness of one evolved tree over the example sample; the
// breeding of one generation and one roulette draw, by population size; and one whole large run.
#include "e2e.h"
#include "sorvanta_builders.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr unsigned seed = 1;
constexpr int warmUpGenerations = 10;
constexpr int treesPerConfiguration = 100;
constexpr int randomTreeLeafPercentage = 30;
constexpr int generationDepth = 5;
constexpr int generationSamplePoints = 20;

const std::vector<std::string> terminals = {"var", "const"};
const std::vector<std::string> arithmetic = {"+", "-", "*", "/"};
const std::vector<std::string> exampleFunctions = {"+", "-", "*", "/", "sin", "cos"};
const std::vector<std::string> mixed = {"+",   "-",   "*",   "/",  "sin", "cos",
                                        "exp", "pow", "abs", "++", "--"};

// The example's function, y = x sin(x) + 1, at `count` points from -5 to 5.
std::vector<Point> examplePoints(int count) {
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        const double xValue = -5.0 + 10.0 * i / (count - 1);
        points.emplace_back(xValue, xValue * std::sin(xValue) + 1.0);
    }
    return points;
}

// Reads the input files of the current directory, as main does, into emptied node lists and sample.
void readInputFiles() {
    availableOperands.clear();
    availableOperators.clear();
    inputVector.clear();
    initializeAllNodes();
    initializeAvailableNodes();
    initializeParameters();
    initializeInputVector();
}

void useExample() {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(SORVANTA_EXAMPLE);
    readInputFiles();
    std::filesystem::current_path(previous);
}

int nodeCount(Unit& unit) {
    TreeInformation information;
    unit.getTreeInformation(information);
    return static_cast<int>(information.size());
}

// The time of one of `evaluations` node evaluations per iteration.
benchmark::Counter timePerEvaluation(double evaluations) {
    return benchmark::Counter(evaluations, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

// Random trees of depth limit state.range(0) from `functions`, over state.range(1) points, each
// scored by `fitness` once per iteration.
template <typename Fitness>
void randomTrees(benchmark::State& state, const std::vector<std::string>& functions,
                 Fitness fitness) {
    test::useNodes(terminals, functions);
    test::useSample(examplePoints(static_cast<int>(state.range(1))));
    const int depth = static_cast<int>(state.range(0));
    test::useParameters(treesPerConfiguration, depth, randomTreeLeafPercentage, 10, 10);
    std::srand(seed);
    std::vector<std::unique_ptr<Unit>> units;
    double nodes = 0;
    for (int i = 0; i < treesPerConfiguration; ++i) {
        units.push_back(std::make_unique<Unit>(depth));
        nodes += nodeCount(*units.back());
    }
    for (auto _ : state)
        for (const auto& unit : units)
            benchmark::DoNotOptimize(fitness(*unit));
    state.counters["nodesPerTree"] = nodes / treesPerConfiguration;
    state.counters["perNodeEvaluation"] = timePerEvaluation(nodes * sizeOfInputVector);
}

// The baseline: the tree walked once per sample point.
double fitnessByWalk(Unit& unit) {
    return test::walkFitness(unit.root);
}

double fitnessByEvaluateUnit(Unit& unit) {
    unit.evaluateUnit();
    return unit.fitness;
}

void randomTreesWalk(benchmark::State& state, const std::vector<std::string>* functions) {
    randomTrees(state, *functions, fitnessByWalk);
}

void randomTreesEvaluateUnit(benchmark::State& state, const std::vector<std::string>* functions) {
    randomTrees(state, *functions, fitnessByEvaluateUnit);
}

void randomTreeConfigurations(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgsProduct({{4, 6, 8, 10}, {20, 100, 1000}})->ArgNames({"depth", "points"});
}

BENCHMARK_CAPTURE(randomTreesWalk, arithmetic, &arithmetic)->Apply(randomTreeConfigurations);
BENCHMARK_CAPTURE(randomTreesEvaluateUnit, arithmetic, &arithmetic)
    ->Apply(randomTreeConfigurations);
BENCHMARK_CAPTURE(randomTreesWalk, mixed, &mixed)->Apply(randomTreeConfigurations);
BENCHMARK_CAPTURE(randomTreesEvaluateUnit, mixed, &mixed)->Apply(randomTreeConfigurations);

void evaluateUnit(benchmark::State& state) {
    useExample();
    std::srand(seed);
    Population population(sizeOfPopulation, maximalDepthOfTree);
    for (int i = 0; i < warmUpGenerations; ++i)
        population.generateNextGeneration();
    Unit unit(*population.units[0]);
    for (auto _ : state) {
        unit.evaluateUnit();
        benchmark::DoNotOptimize(unit.fitness);
    }
    state.counters["nodes"] = nodeCount(unit);
    state.counters["points"] = sizeOfInputVector;
}
BENCHMARK(evaluateUnit);

// A population of state.range(0) units of depth 5 on 20 points of the example's function, with
// the example's nodes and percentages, bred one generation per iteration.
void generateNextGeneration(benchmark::State& state) {
    test::useNodes(terminals, exampleFunctions);
    test::useSample(examplePoints(generationSamplePoints));
    test::useParameters(static_cast<int>(state.range(0)), generationDepth, 20, 10, 10);
    std::srand(seed);
    Population population(sizeOfPopulation, maximalDepthOfTree);
    for (auto _ : state)
        population.generateNextGeneration();
    state.counters["units"] = sizeOfPopulation;
}
BENCHMARK(generateNextGeneration)
    ->ArgName("units")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
// A single iteration: setting up 100,000 units costs more than breeding them once.
BENCHMARK(generateNextGeneration)
    ->ArgName("units")
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One roulette draw from the wheel of a generation of state.range(0) units of random fitness.
void rouletteDraw(benchmark::State& state) {
    sizeOfPopulation = static_cast<int>(state.range(0));
    std::srand(seed);
    Population population(0, 0);
    for (int i = 0; i < sizeOfPopulation; ++i) {
        population.units.push_back(std::make_unique<Unit>());
        population.units.back()->fitness = randomDouble(0.0, 1.0);
    }
    population.sortUnits();
    population.buildWheel();
    for (auto _ : state)
        benchmark::DoNotOptimize(population.fitnessRandomIndex());
}
BENCHMARK(rouletteDraw)->ArgName("units")->Arg(1000)->Arg(10000)->Arg(100000);

// Sends the standard output to a file while it lives, so that the run's screens neither clear
// nor fill the benchmark's report.
class ScreenToFile {
  public:
    explicit ScreenToFile(const std::filesystem::path& file) {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(target, STDOUT_FILENO);
        close(target);
    }
    ~ScreenToFile() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    ScreenToFile(const ScreenToFile&) = delete;
    ScreenToFile& operator=(const ScreenToFile&) = delete;

  private:
    int saved_;
};

std::string pointsFile(const std::vector<Point>& points) {
    std::string text = std::to_string(points.size()) + "\n";
    for (const auto& [xValue, yValue] : points) {
        char line[64];
        std::snprintf(line, sizeof line, "%.17g %.17g\n", xValue, yValue);
        text += line;
    }
    return text;
}

std::string namesSection(const std::vector<std::string>& names) {
    std::string text = std::to_string(names.size());
    for (const std::string& name : names)
        text += " " + name;
    return text + "\n";
}

// What main runs, from a fixed seed, with the random trees' nodes and leaf percentage, a population
// of 1000, depth 8, 100 generations and 1000 points, in a fresh directory.
void wholeRun(benchmark::State& state) {
    const e2e::TempDir dir;
    dir.write("parameters.in",
              "1000 8 100 6\n" + std::to_string(randomTreeLeafPercentage) + " 10 10\n");
    dir.write("nodes.in", namesSection(terminals) + namesSection(mixed));
    dir.write("points.in", pointsFile(examplePoints(1000)));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (auto _ : state) {
        const ScreenToFile screen(dir.path() / "screen.out");
        std::srand(seed);
        readInputFiles();
        performGP();
    }
    std::filesystem::current_path(previous);
}
BENCHMARK(wholeRun)->Unit(benchmark::kSecond);

} // namespace
