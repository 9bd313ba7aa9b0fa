// What one step of varezazu's search costs: the fitness evaluation (fparser), rendering the
// formula text, crossover with mutation, and the sort of the population.
#include "varezazu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The operators and the sample of the shipped example: y = x*x + 1 at 20 points.
void pripremi() {
    sviOperatori.clear();
    operatori.clear();
    konstante.clear();
    uzorak.clear();
    napuniTablice();
    for (const VrstaCvora& vrsta : sviOperatori)
        if (vrsta.naziv == "+" || vrsta.naziv == "*" || vrsta.naziv == "/")
            operatori.push_back(vrsta);
    for (int i = 0; i < 20; ++i) {
        const double x = -2.0 + 0.2 * i;
        uzorak.emplace_back(x, x * x + 1.0, 0);
    }
    std::srand(1);
}

// A typical new individual: the one of median text length among 101 random ones.
std::unique_ptr<Jedinka> tipicna() {
    std::vector<std::unique_ptr<Jedinka>> jedinke;
    for (int i = 0; i < 101; ++i)
        jedinke.push_back(std::make_unique<Jedinka>());
    std::sort(jedinke.begin(), jedinke.end(),
              [](const auto& a, const auto& b) { return a->ToStr().size() < b->ToStr().size(); });
    return std::move(jedinke[50]);
}

void BM_nadiDobrotu(benchmark::State& stanje) {
    pripremi();
    const auto jedna = tipicna();
    for (auto _ : stanje) {
        jedna->nadiDobrotu();
        benchmark::DoNotOptimize(jedna->dobrota);
    }
    stanje.SetLabel(std::to_string(jedna->ToStr().size()) + " characters");
}
BENCHMARK(BM_nadiDobrotu);

void mjeriToStr(benchmark::State& stanje, const Cvor& stablo) {
    for (auto _ : stanje)
        benchmark::DoNotOptimize(stablo.ToStr());
    stanje.SetBytesProcessed(static_cast<std::int64_t>(stanje.iterations()) *
                             static_cast<std::int64_t>(stablo.ToStr().size()));
}

void BM_ToStr(benchmark::State& stanje) {
    pripremi();
    mjeriToStr(stanje, *tipicna()->stablo);
}
BENCHMARK(BM_ToStr);

// The largest tree there is: 8191 nodes; rendering it must stay linear in its length.
void BM_ToStrNajveceStablo(benchmark::State& stanje) {
    pripremi();
    mjeriToStr(stanje, *full(MaksDubina));
}
BENCHMARK(BM_ToStrNajveceStablo);

void BM_KrizajIMutiraj(benchmark::State& stanje) {
    pripremi();
    Populacija populacija;
    for (auto _ : stanje) {
        const auto odabrane = populacija.Odaberi3();
        auto dijete = Krizaj(odabrane[0]->get(), odabrane[1]->get());
        dijete->Mutiraj();
        *odabrane[2] = std::move(dijete);
    }
}
BENCHMARK(BM_KrizajIMutiraj);

// As in a search step: one member has just been replaced, the rest is sorted from the last step.
void BM_best(benchmark::State& stanje) {
    pripremi();
    Populacija populacija;
    populacija.best();
    for (auto _ : stanje) {
        const auto& nova = populacija.jedinke[static_cast<std::size_t>(std::rand()) % 70];
        nova->dobrota = rnd01() * 1e4;
        benchmark::DoNotOptimize(populacija.best());
    }
}
BENCHMARK(BM_best);

} // namespace

BENCHMARK_MAIN();
