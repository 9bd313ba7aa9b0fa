// The units of one generation, kept in descending order of fitness between generations.
#pragma once

#include "Unit.h"

#include <cstdio>
#include <memory>
#include <vector>

class Population {
  public:
    std::vector<std::unique_ptr<Unit>> units;
    // While a generation is bred: the running sums of the fitness of the first sizeOfPopulation
    // units in index order, where their stretches of the roulette wheel end. Empty otherwise.
    std::vector<double> wheel;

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

    void generateNextGeneration();
    void reproduce(std::vector<bool>& selected);
    void crossOver();
    // Puts the children appended behind the first sizeOfPopulation units into the places of the
    // units not selected, the child appended last into the first such place.
    void replace(const std::vector<bool>& selected);
    void mutate(std::vector<bool>& mutated);

    void report(std::FILE* reportFile, int generation) const;
};
