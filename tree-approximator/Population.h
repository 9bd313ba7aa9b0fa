// The units of one generation, kept in descending order of fitness between generations.
#pragma once

#include "Unit.h"

#include <cstdio>
#include <memory>
#include <vector>

// A place of the population, with the fitness of the unit that stands there.
struct Place {
    int index;
    double fitness;
};

// The most mutations that a generation may have: mutationProbability percent of sizeOfPopulation,
// rounded down, for any population.
int mutationLimit();

class Population {
  public:
    std::vector<std::unique_ptr<Unit>> units;
    // While a generation is bred: the running sums of the fitness of the first sizeOfPopulation
    // units in index order, where their stretches of the roulette wheel end. Empty otherwise.
    std::vector<double> wheel;
    // While a generation is bred, once a reproduction has fallen back on the restricted wheel: the
    // places that were not yet selected then, in index order. Empty otherwise.
    std::vector<Place> unselected;

    Population(int unitCount, int heightLimit);

    void sortUnits();
    // Sums the wheel once for the breeding of a generation, whose units do not change meanwhile.
    void buildWheel();
    // The roulette wheel over the first sizeOfPopulation units: one randomDouble per call. Outside
    // breeding it sums the wheel anew, so it is right whatever changed since.
    int fitnessRandomIndex();
    // The unit whose stretch of the wheel holds rouletteValue.
    int rouletteIndex(double rouletteValue) const;
    // One draw from the wheel of the units not excluded, for redraws that keep missing.
    int restrictedRandomIndex(const std::vector<bool>& excluded);
    // The places not yet selected. While a generation is bred the list is kept from one fallback
    // to the next and only loses the places selected since: the late reproductions, which fall
    // back ever more often, then walk the few places left instead of the whole population.
    const std::vector<Place>& unselectedPlaces(const std::vector<bool>& selected);

    void generateNextGeneration();
    void reproduce(std::vector<bool>& selected);
    void crossOver();
    // Puts the children appended behind the first sizeOfPopulation units into the places of the
    // units not selected, the child appended last into the first such place.
    void replace(const std::vector<bool>& selected);
    void mutate(std::vector<bool>& mutated);

    void report(std::FILE* reportFile, int generation) const;
};
