// What varezazu's search costs: one fitness evaluation (fparser) by tree size and sample size,
// rendering the formula text, crossover with mutation, the sort of the population, and one whole
// run of the program on a fixed sample under a stopped clock.
#include "e2e.h"
#include "varezazu_builders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr unsigned seed = 1;
constexpr double firstX = -2.0;
constexpr double lastX = 2.0;

double sampledFunction(double x) {
    return x * std::sin(x) + 1.0;
}

// The operators "+ - * / sin cos" and `points` points of x sin x + 1 between -2 and 2.
void prepare(int points) {
    postaviTablice({"+", "-", "*", "/", "sin", "cos"}, seed);
    for (int i = 0; i < points; ++i) {
        const double x = firstX + (lastX - firstX) * i / (points - 1);
        uzorak.emplace_back(x, sampledFunction(x), 0);
    }
}

// The first random tree whose size lies within a quarter of `nodes`.
std::unique_ptr<Jedinka> individualOfSize(int nodes) {
    for (int height = 1;; height = height % MaksDubina + 1) {
        auto tree = rndStablo(height);
        const int count = brojCvorova(tree.get());
        if (4 * std::abs(count - nodes) <= nodes) {
            auto jedinka = std::make_unique<Jedinka>();
            jedinka->stablo = std::move(tree);
            return jedinka;
        }
    }
}

// Arguments: the tree's size in nodes, about; the number of sample points.
void BM_nadiDobrotu(benchmark::State& state) {
    prepare(static_cast<int>(state.range(1)));
    const auto jedinka = individualOfSize(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        jedinka->nadiDobrotu();
        benchmark::DoNotOptimize(jedinka->dobrota);
    }
    state.counters["nodes"] = brojCvorova(jedinka->stablo.get());
    state.counters["points"] = static_cast<double>(uzorak.size());
    state.counters["characters"] = static_cast<double>(jedinka->ToStr().size());
}
BENCHMARK(BM_nadiDobrotu)->ArgsProduct({{10, 100, 1000}, {20, 200}});

void measureToStr(benchmark::State& state, const Cvor& stablo) {
    for (auto _ : state)
        benchmark::DoNotOptimize(stablo.ToStr());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stablo.ToStr().size()));
}

void BM_ToStr(benchmark::State& state) {
    prepare(21);
    measureToStr(state, *individualOfSize(1000)->stablo);
}
BENCHMARK(BM_ToStr);

// The largest tree there is, 8191 nodes; rendering it must stay linear in its length.
void BM_ToStrLargestTree(benchmark::State& state) {
    prepare(21);
    operatori.erase(operatori.begin() + 4, operatori.end()); // + - * /: two children each
    measureToStr(state, *full(MaksDubina));
}
BENCHMARK(BM_ToStrLargestTree);

void BM_KrizajIMutiraj(benchmark::State& state) {
    prepare(21);
    Populacija populacija;
    for (auto _ : state) {
        const auto odabrane = populacija.Odaberi3();
        auto dijete = Krizaj(odabrane[0]->get(), odabrane[1]->get());
        dijete->Mutiraj();
        *odabrane[2] = std::move(dijete);
    }
}
BENCHMARK(BM_KrizajIMutiraj);

// As in a search step: one member has just been replaced, the rest is sorted from the last step.
void BM_best(benchmark::State& state) {
    prepare(21);
    Populacija populacija;
    populacija.best();
    for (auto _ : state) {
        const auto& nova =
            populacija.jedinke[static_cast<std::size_t>(std::rand()) % populacija.jedinke.size()];
        nova->dobrota = rnd01() * 1e4;
        benchmark::DoNotOptimize(populacija.best());
    }
}
BENCHMARK(BM_best);

// The program itself, from start to "ZaGnuplot", on the 21 points of bench/varezazu-sample with
// "+ - * / sin cos"; the clock stands at one instant, so every run makes the same draws.
void BM_wholeRun(benchmark::State& state) {
    const e2e::TempDir dir;
    for (const char* name : {"operatori", "uzorak"})
        std::filesystem::copy_file(std::filesystem::path(VAREZAZU_SAMPLE) / name,
                                   dir.path() / name);
    const std::string command = e2e::frozenClock("2026-12-21 12:00:01") + VAREZAZU_BINARY;
    for (auto _ : state) {
        const e2e::Result result = e2e::run(command, dir.path());
        if (result.status != 0)
            state.SkipWithError("varezazu did not complete");
    }
}
BENCHMARK(BM_wholeRun)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
