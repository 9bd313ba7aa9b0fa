#include "Unit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

constexpr double zeroDivisorSubstitute = 1e-8;

void* allocate(std::size_t size) {
    void* block = std::malloc(size);
    if (block == nullptr)
        failWith("memory", "a tree node cannot be allocated");
    return block;
}

x* allocateNode() {
    return static_cast<x*>(allocate(sizeof(x)));
}

x** allocateChildren(int arity) {
    return static_cast<x**>(allocate(sizeof(x*) * static_cast<std::size_t>(arity)));
}

std::string numberText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

Unit::Unit() : root(nullptr), fitness(0.0) {}

Unit::Unit(int heightLimit) : root(generateRandomTree(heightLimit)), fitness(0.0) {
    evaluateUnit();
}

Unit::Unit(const Unit& other)
    : root(other.root != nullptr ? copyTree(other.root) : nullptr), fitness(other.fitness) {}

Unit& Unit::operator=(const Unit& other) {
    if (this == &other)
        return *this;
    x* copy = other.root != nullptr ? copyTree(other.root) : nullptr;
    if (root != nullptr)
        eraseTree(root);
    root = copy;
    fitness = other.fitness;
    return *this;
}

Unit::~Unit() {
    if (root != nullptr)
        eraseTree(root);
}

x* Unit::newNode(const std::vector<x>& templates) {
    x* node = allocateNode();
    *node = templates[randomInt(0, static_cast<int>(templates.size()) - 1)];
    if (node->nodeKind == constantKind)
        node->value = randomDouble(minimalY, maximalY);
    if (node->arity > 0)
        node->children = allocateChildren(node->arity);
    return node;
}

x* Unit::generateRandomTree(int heightLimit) {
    const bool leaf = heightLimit == 0 || randomInt(0, 100) <= operandProbability;
    if (leaf)
        return newNode(availableOperands);
    x* node = newNode(availableOperators);
    for (int i = 0; i < node->arity; ++i)
        node->children[i] = generateRandomTree(heightLimit - 1);
    return node;
}

x* Unit::copyTree(const x* subtree) {
    x* copy = allocateNode();
    *copy = *subtree;
    if (copy->arity > 0) {
        copy->children = allocateChildren(copy->arity);
        for (int i = 0; i < copy->arity; ++i)
            copy->children[i] = copyTree(subtree->children[i]);
    }
    return copy;
}

void Unit::eraseTree(x* subtree) {
    for (int i = 0; i < subtree->arity; ++i)
        eraseTree(subtree->children[i]);
    std::free(subtree->children);
    std::free(subtree);
}

int Unit::maximalDepthBeneath(x* subtree, int nodeDepth, TreeInformation& information) {
    if (subtree->nodeKind == constantKind || subtree->nodeKind == variableKind)
        return 0;
    int height = 0;
    for (int i = 0; i < subtree->arity; ++i) {
        const int childHeight =
            maximalDepthBeneath(subtree->children[i], nodeDepth + 1, information);
        information.push_back({&subtree->children[i], {nodeDepth + 1, childHeight}});
        height = std::max(height, childHeight + 1);
    }
    return height;
}

void Unit::getTreeInformation(TreeInformation& information) {
    const int height = maximalDepthBeneath(root, 0, information);
    information.push_back({&root, {0, height}});
}

double Unit::evaluateTree(const x* subtree, double xValue) {
    switch (subtree->nodeKind) {
    case constantKind:
        return subtree->value;
    case variableKind:
        return xValue;
    case unaryPlusKind:
        return evaluateTree(subtree->children[0], xValue);
    case negationKind:
        return -evaluateTree(subtree->children[0], xValue);
    case absoluteKind:
        return std::fabs(evaluateTree(subtree->children[0], xValue));
    case sumKind:
        return evaluateTree(subtree->children[0], xValue) +
               evaluateTree(subtree->children[1], xValue);
    case differenceKind:
        return evaluateTree(subtree->children[0], xValue) -
               evaluateTree(subtree->children[1], xValue);
    case productKind:
        return evaluateTree(subtree->children[0], xValue) *
               evaluateTree(subtree->children[1], xValue);
    case quotientKind: {
        double divisor = evaluateTree(subtree->children[1], xValue);
        if (divisor == 0.0)
            divisor = zeroDivisorSubstitute;
        return evaluateTree(subtree->children[0], xValue) / divisor;
    }
    case powerKind:
        return std::pow(evaluateTree(subtree->children[0], xValue),
                        evaluateTree(subtree->children[1], xValue));
    case sineKind:
        return std::sin(evaluateTree(subtree->children[0], xValue));
    case cosineKind:
        return std::cos(evaluateTree(subtree->children[0], xValue));
    case exponentialKind:
        return std::exp(evaluateTree(subtree->children[0], xValue));
    }
    return 0.0;
}

std::string Unit::treeToString(const x* subtree) {
    const auto operand = [subtree](int i) { return treeToString(subtree->children[i]); };
    const auto binary = [&operand](const char* sign) {
        return "(" + operand(0) + sign + operand(1) + ")";
    };
    switch (subtree->nodeKind) {
    case constantKind:
        return "(" + numberText(subtree->value) + ")";
    case variableKind:
        return "x";
    case unaryPlusKind:
        return "(+ (" + operand(0) + "))";
    case negationKind:
        return "(- (" + operand(0) + "))";
    case absoluteKind:
        return "abs(" + operand(0) + ")";
    case sumKind:
        return binary(" + ");
    case differenceKind:
        return binary(" - ");
    case productKind:
        return binary(" * ");
    case quotientKind:
        return binary(" / ");
    case powerKind:
        return binary(" ** ");
    case sineKind:
        return "sin(" + operand(0) + ")";
    case cosineKind:
        return "cos(" + operand(0) + ")";
    case exponentialKind:
        return "exp(" + operand(0) + ")";
    }
    return std::string();
}

std::string Unit::unitToString() const {
    return treeToString(root);
}

void Unit::evaluateUnit() {
    // A sample whose y values are all equal has no range to scale by; 1 still tells trees apart.
    double squaredRange = std::pow(peakToPeak, 2.0);
    if (squaredRange == 0.0)
        squaredRange = 1.0;
    double errorSum = 0.0;
    for (int i = 0; i < sizeOfInputVector; ++i) {
        const Point& point = inputVector[i];
        const double error = std::pow(evaluateTree(root, point.first) - point.second, 2.0);
        errorSum += isInvalid(error) ? squaredRange : error;
    }
    fitness = 1.0 / (errorSum / squaredRange + 1.0);
}
