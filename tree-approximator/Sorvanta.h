// Sorvanta: approximates a function of one variable from sample points by generational genetic
// programming over expression trees that it evaluates itself.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Unit;

// A tree node: a plain record, malloc'd one at a time, whose children array is a malloc block of
// `arity` pointers owned by the node.
struct x {
    x** children;
    int nodeKind;
    int arity;
    double value;
};

// The node kinds: the rows of the node catalogue.
enum NodeKind {
    constantKind,
    variableKind,
    unaryPlusKind,
    negationKind,
    absoluteKind,
    sumKind,
    differenceKind,
    productKind,
    quotientKind,
    powerKind,
    sineKind,
    cosineKind,
    exponentialKind
};

using Point = std::pair<double, double>; // x, then y

// Run parameters, in the order "parameters.in" gives them.
extern int sizeOfPopulation;
extern int maximalDepthOfTree;
extern int numberOfIterations;
extern int unitsToPlot;
extern int operandProbability;
extern int reproductionProbability;
extern int mutationProbability;

// The deepest tree that "parameters.in" may ask for: every walk over a tree recurses once per
// level, and at this depth the deepest of them needs a small part of the stack.
constexpr int deepestTreeLimit = 1000;

// The sample, sorted by ascending y, and its range.
extern std::vector<Point> inputVector;
extern int sizeOfInputVector;
extern double minimalY;
extern double maximalY;
extern double peakToPeak;

// The node catalogue (name to template) and the lists that random trees draw from.
extern std::map<std::string, x> allOperands;
extern std::map<std::string, x> allOperators;
extern std::vector<x> availableOperands;
extern std::vector<x> availableOperators;

// Start-up; each reports a bad input file on standard error and ends the program with status 1.
void initializeAllNodes();
void initializeAvailableNodes();
void initializeParameters();
void initializeInputVector();

bool sortByYCriteria(const Point& first, const Point& second);
bool sortByFitnessCriteria(const Unit* first, const Unit* second);

int randomInt(int a, int b);
// randomInt(0, count - 1) over the entries of a list, however long the list: rand never reaches
// 2^31, so a list of more entries draws among its first 2^31 as rand % count does.
int randomIndex(std::size_t count);
double randomDouble(double a, double b);
// Inline, since the fitness asks it at every sample point.
inline bool isInvalid(double value) {
    return std::isnan(value) || std::isinf(value);
}

// Output; a file that cannot be created or written ends the program with status 1.
void forPlotting(std::FILE* plottingFile, int entryIndex, int entryCount, const Unit* unit);
void makeEvalSample(int entryNumber, const Unit* unit);
void onScreen(const std::vector<std::unique_ptr<Unit>>& bestHistory);

// Reports a problem with `file` on standard error and ends the program with status 1.
[[noreturn]] void failWith(const std::string& file, const std::string& problem);
// Opens `name` for writing, or fails naming it.
std::FILE* createOutput(const std::string& name);
// Closes an output file, or fails naming it when anything written to it was lost.
void closeOutput(std::FILE* file, const std::string& name);

void performGP();
