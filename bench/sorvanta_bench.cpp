// Sorvanta's hot paths on the example run: the fitness of one evolved tree over the sample, and
// the breeding of one whole generation.
#include "Population.h"
#include "Sorvanta.h"
#include "Unit.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr unsigned seed = 1;
constexpr int warmUpGenerations = 10;

// Reads the example's input files, once.
void useExample() {
    static const bool loaded = [] {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(SORVANTA_EXAMPLE);
        initializeAllNodes();
        initializeAvailableNodes();
        initializeParameters();
        initializeInputVector();
        std::filesystem::current_path(previous);
        return true;
    }();
    benchmark::DoNotOptimize(loaded);
}

int nodeCount(Unit& unit) {
    TreeInformation information;
    unit.getTreeInformation(information);
    return static_cast<int>(information.size());
}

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

void generateNextGeneration(benchmark::State& state) {
    useExample();
    std::srand(seed);
    Population population(sizeOfPopulation, maximalDepthOfTree);
    for (auto _ : state)
        population.generateNextGeneration();
    state.counters["units"] = sizeOfPopulation;
}
BENCHMARK(generateNextGeneration)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
