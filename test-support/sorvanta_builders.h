// Builders for Sorvanta's tests and benchmarks, free of any test framework: trees built by hand,
// the sample, node lists and run parameters set directly, and positions in the generator's
// sequence.
#pragma once

#include "Population.h"
#include "Sorvanta.h"
#include "Unit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

// Seeds the generator with `seed` and takes `skipped` values from it.
inline void skipValues(unsigned seed, int skipped) {
    std::srand(seed);
    for (int i = 0; i < skipped; ++i)
        std::rand();
}

// The value that the generator gives after `skipped` values from `seed`.
inline int generatorValue(unsigned seed, int skipped) {
    skipValues(seed, skipped);
    return std::rand();
}

inline x* node(int kind, std::initializer_list<x*> children = {}, double value = 0.0) {
    x* made = static_cast<x*>(std::malloc(sizeof(x)));
    made->nodeKind = kind;
    made->arity = static_cast<int>(children.size());
    made->value = value;
    made->children = nullptr;
    if (made->arity > 0) {
        made->children = static_cast<x**>(std::malloc(sizeof(x*) * children.size()));
        std::copy(children.begin(), children.end(), made->children);
    }
    return made;
}
inline x* constant(double value) {
    return node(constantKind, {}, value);
}
inline x* variable() {
    return node(variableKind);
}

// A unit that takes ownership of `root`, with its fitness evaluated on the current sample.
inline Unit unitOf(x* root) {
    Unit unit;
    unit.root = root;
    unit.evaluateUnit();
    return unit;
}

// The fitness as the walk of one sample point at a time gives it.
inline double walkFitness(const x* root) {
    double squaredRange = std::pow(peakToPeak, 2.0);
    if (squaredRange == 0.0)
        squaredRange = 1.0;
    double errorSum = 0.0;
    for (int i = 0; i < sizeOfInputVector; ++i) {
        const Point& point = inputVector[i];
        const double error = std::pow(Unit::evaluateTree(root, point.first) - point.second, 2.0);
        errorSum += isInvalid(error) ? squaredRange : error;
    }
    return 1.0 / (errorSum / squaredRange + 1.0);
}

inline void useSample(std::vector<Point> points) {
    std::sort(points.begin(), points.end(), sortByYCriteria);
    inputVector = points;
    sizeOfInputVector = static_cast<int>(points.size());
    minimalY = points.front().second;
    maximalY = points.back().second;
    peakToPeak = maximalY - minimalY;
}

inline void useNodes(const std::vector<std::string>& terminals,
                     const std::vector<std::string>& functions) {
    if (allOperands.empty())
        initializeAllNodes();
    availableOperands.clear();
    availableOperators.clear();
    for (const std::string& name : terminals)
        availableOperands.push_back(allOperands.at(name));
    for (const std::string& name : functions)
        availableOperators.push_back(allOperators.at(name));
}

inline void useParameters(int population, int depth, int leaf, int reproduction, int mutation) {
    sizeOfPopulation = population;
    maximalDepthOfTree = depth;
    operandProbability = leaf;
    reproductionProbability = reproduction;
    mutationProbability = mutation;
}

// A typical set-up: the variable and constants, the arithmetic and trigonometric functions, and
// a sample of y = x sin(x) + 1.
inline void useTypicalRun() {
    useNodes({"var", "const"}, {"+", "-", "*", "/", "sin", "cos"});
    std::vector<Point> points;
    for (int i = 0; i <= 20; ++i) {
        const double xValue = -5.0 + 0.5 * i;
        points.emplace_back(xValue, xValue * std::sin(xValue) + 1.0);
    }
    useSample(points);
}

// The chain of `depth` "abs" nodes over the variable, as its formula text writes it.
inline std::string absoluteChainText(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "abs(";
    text += "x";
    return text + std::string(static_cast<std::size_t>(depth), ')');
}

inline int heightOf(Unit& unit) {
    TreeInformation information;
    unit.getTreeInformation(information);
    return information.back().second.second;
}

} // namespace test
