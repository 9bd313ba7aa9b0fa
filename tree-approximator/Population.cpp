#include "Population.h"

#include <algorithm>
#include <utility>

namespace {

// Draws that keep meeting units they must not take give up after this many and draw from the
// wheel of the units they may take: a unit of fitness 0, or one whose stretch of the wheel is
// narrower than its smallest step, would otherwise practically never be met.
constexpr int maximalRedraws = 1000;

// report() reads this many units without a check, so the population must not be smaller.
constexpr int unitsPerReport = 3;

// The running sums of the fitness of the first sizeOfPopulation units, added in index order from
// 0.0: the partial sums that a walk along the wheel accumulates, double for double, and last the
// total.
std::vector<double> runningSums(const std::vector<std::unique_ptr<Unit>>& units) {
    std::vector<double> sums(static_cast<std::size_t>(sizeOfPopulation));
    double partialSum = 0.0;
    for (int i = 0; i < sizeOfPopulation; ++i) {
        partialSum += units[i]->fitness;
        sums[i] = partialSum;
    }
    return sums;
}

// The unit whose stretch holds rouletteValue: the first whose running sum exceeds it, so that a
// value on a partial sum belongs to the next unit of positive fitness, a unit of fitness 0 owns
// nothing, and a value not below the sum before the last unit (the end of the wheel among them)
// gives the last one. A fitness is never negative nor NaN, so the sums never fall and a binary
// search finds the unit that the walk from unit 0 would find.
int wheelIndex(const std::vector<double>& sums, double rouletteValue) {
    const auto last = sums.end() - 1;
    return static_cast<int>(std::upper_bound(sums.begin(), last, rouletteValue) - sums.begin());
}

// The places that `excluded` leaves, in index order, each with its unit's fitness beside it, so
// that the restricted wheel reads them from one block of memory.
std::vector<Place> placesLeft(const std::vector<std::unique_ptr<Unit>>& units,
                              const std::vector<bool>& excluded) {
    std::vector<Place> places;
    for (int i = 0; i < sizeOfPopulation; ++i)
        if (!excluded[i])
            places.push_back({i, units[i]->fitness});
    return places;
}

// The restricted wheel over `places`, which stand in index order: their stretches follow each
// other in that order, each from the sum of the fitness before it up to the sum including it, and
// the end of the wheel belongs to the last of them. When none of them has any fitness, each is
// equally likely.
int restrictedDraw(const std::vector<Place>& places) {
    double totalFitness = 0.0;
    for (const Place& place : places)
        totalFitness += place.fitness;
    if (!(totalFitness > 0.0))
        return places[randomIndex(places.size())].index;
    const double rouletteValue = randomDouble(0.0, totalFitness);
    double partialSum = 0.0;
    int last = -1;
    for (const Place& place : places) {
        if (rouletteValue < partialSum)
            break;
        partialSum += place.fitness;
        last = place.index;
    }
    return last;
}

} // namespace

int mutationLimit() {
    // At 100 % the product passes INT_MAX from a population of 21474837 up; the limit never does.
    return static_cast<int>((static_cast<long long>(mutationProbability) * sizeOfPopulation) / 100);
}

Population::Population(int unitCount, int heightLimit) {
    units.clear();
    for (int i = 0; i < unitCount; ++i)
        units.push_back(std::make_unique<Unit>(heightLimit));
    sortUnits();
}

void Population::sortUnits() {
    std::sort(units.begin(), units.end(),
              [](const std::unique_ptr<Unit>& first, const std::unique_ptr<Unit>& second) {
                  return sortByFitnessCriteria(first.get(), second.get());
              });
}

void Population::buildWheel() {
    wheel = runningSums(units);
}

int Population::fitnessRandomIndex() {
    if (!wheel.empty())
        return wheelIndex(wheel, randomDouble(0.0, wheel.back()));
    const std::vector<double> sums = runningSums(units);
    return wheelIndex(sums, randomDouble(0.0, sums.back()));
}

int Population::rouletteIndex(double rouletteValue) const {
    if (!wheel.empty())
        return wheelIndex(wheel, rouletteValue);
    return wheelIndex(runningSums(units), rouletteValue);
}

int Population::restrictedRandomIndex(const std::vector<bool>& excluded) {
    return restrictedDraw(placesLeft(units, excluded));
}

const std::vector<Place>& Population::unselectedPlaces(const std::vector<bool>& selected) {
    if (wheel.empty() || unselected.empty()) {
        unselected = placesLeft(units, selected);
    } else {
        const auto taken = [&selected](const Place& place) { return selected[place.index]; };
        unselected.erase(std::remove_if(unselected.begin(), unselected.end(), taken),
                         unselected.end());
    }
    return unselected;
}

void Population::generateNextGeneration() {
    const int n = sizeOfPopulation;
    std::vector<bool> selected(n, false);
    buildWheel();
    unselected.clear();
    for (int i = 0; i < n;) {
        const int r = randomInt(0, 100);
        if (i == n - 1 || r <= reproductionProbability) {
            reproduce(selected);
            i += 1;
        } else {
            crossOver();
            i += 2;
        }
    }
    wheel.clear();
    unselected.clear();
    replace(selected);

    std::vector<bool> mutated(n, false);
    const int mutationCount = randomInt(0, mutationLimit());
    for (int i = 0; i < mutationCount; ++i)
        mutate(mutated);
    sortUnits();
}

void Population::reproduce(std::vector<bool>& selected) {
    for (int draw = 0; draw < maximalRedraws; ++draw) {
        const int k = fitnessRandomIndex();
        if (!selected[k]) {
            selected[k] = true;
            return;
        }
    }
    selected[restrictedDraw(unselectedPlaces(selected))] = true;
}

void Population::crossOver() {
    Unit firstOffspring;
    Unit secondOffspring;
    const int firstParent = fitnessRandomIndex();
    int secondParent = firstParent;
    for (int draw = 0; draw < maximalRedraws && secondParent == firstParent; ++draw)
        secondParent = fitnessRandomIndex();
    if (secondParent == firstParent) {
        std::vector<bool> excluded(sizeOfPopulation, false);
        excluded[firstParent] = true;
        secondParent = restrictedRandomIndex(excluded);
    }
    firstOffspring = *units[firstParent];
    secondOffspring = *units[secondParent];

    TreeInformation firstInformation;
    TreeInformation secondInformation;
    firstOffspring.getTreeInformation(firstInformation);
    secondOffspring.getTreeInformation(secondInformation);
    for (;;) {
        const auto& [firstSlot, first] = firstInformation[randomIndex(firstInformation.size())];
        const auto& [secondSlot, second] = secondInformation[randomIndex(secondInformation.size())];
        if (first.first + second.second <= maximalDepthOfTree &&
            second.first + first.second <= maximalDepthOfTree) {
            std::swap(*firstSlot, *secondSlot);
            break;
        }
    }
    firstOffspring.evaluateUnit();
    secondOffspring.evaluateUnit();
    units.push_back(std::make_unique<Unit>(firstOffspring));
    units.push_back(std::make_unique<Unit>(secondOffspring));
}

void Population::replace(const std::vector<bool>& selected) {
    const std::size_t n = static_cast<std::size_t>(sizeOfPopulation);
    // There are as many unmarked units as offspring, so each unmarked slot takes one from the
    // back. With n = 5, three survivors and two offspring, the size falls from 7 to 5, and the
    // loop stops before j can pass the end of selected.
    for (std::size_t j = 0; j < units.size() && units.size() != n; ++j) {
        if (!selected[j]) {
            units[j] = std::move(units.back());
            units.pop_back();
        }
    }
}

void Population::mutate(std::vector<bool>& mutated) {
    int u = 0;
    do
        u = randomInt(0, sizeOfPopulation - 1);
    while (mutated[u]);
    Unit& unit = *units[u];
    TreeInformation information;
    unit.getTreeInformation(information);
    const auto& [slot, shape] = information[randomIndex(information.size())];
    const int heightLimit = maximalDepthOfTree - shape.first;
    Unit::eraseTree(*slot);
    *slot = Unit::generateRandomTree(heightLimit);
    unit.evaluateUnit();
    mutated[u] = true;
}

void Population::report(std::FILE* reportFile, int generation) const {
    std::fprintf(reportFile, "%d. GENERACIJA:\n", generation);
    for (int i = 0; i < unitsPerReport; ++i)
        std::fprintf(reportFile, "%.6f\n%s\n", units[i]->fitness, units[i]->unitToString().c_str());
    std::fputc('\n', reportFile);
}
