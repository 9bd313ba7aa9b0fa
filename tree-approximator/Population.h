// The units of one generation, kept in descending order of fitness between generations.
#pragma once

#include "Unit.h"

#include <cstdio>
#include <memory>
#include <vector>

class Population {
  public:
    std::vector<std::unique_ptr<Unit>> units;

    Population(int unitCount, int heightLimit);

    void sortUnits();
    // The roulette wheel over the first sizeOfPopulation units: one randomDouble per call.
    int fitnessRandomIndex();
    // The wheel's walk for a drawn rouletteValue.
    int rouletteWalk(double rouletteValue) const;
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
