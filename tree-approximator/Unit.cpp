/*
 * Builds, copies, measures, prints and scores expression trees made of malloc'd nodes.
 * Constructing a unit with a height limit grows a random tree and scores it at once: evaluateUnit
 * feeds the sample in blocks to evaluateBlock, whose recursive helpers combine whole arrays of
 * values, and turns the summed squared errors into the fitness. The block evaluation shares one
 * set of scratch arrays across all units, so two evaluations must not run at the same time.
 * Growing a tree needs the available node lists and the y range to be loaded first.
 */
#include "Unit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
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

// Only an exact zero, of either sign, is replaced: 3 / 0 becomes 3 / 1e-8 = 3e8, and 0 / 0 becomes
// 0. Both evaluators divide through here, which keeps their results alike.
double quotient(double dividend, double divisor) {
    if (divisor == 0.0)
        divisor = zeroDivisorSubstitute;
    return dividend / divisor;
}

// One block of values per depth, for the second operands of the nodes at that depth. A block is
// allocated the first time a tree reaches its depth and kept, so evaluations allocate nothing once
// the deepest tree has been met, however deep trees grow.
std::vector<std::unique_ptr<double[]>> secondOperandBlocks;

// A returned pointer stays valid while deeper calls extend the vector, because growth moves the
// owning pointers and not the arrays they own. binaryValues depends on this: it passes the pointer
// down before deeper nodes have asked for their blocks.
double* secondOperandBlock(int depth) {
    while (static_cast<int>(secondOperandBlocks.size()) <= depth)
        secondOperandBlocks.push_back(std::make_unique<double[]>(Unit::blockSize));
    return secondOperandBlocks[depth].get();
}

struct Block {
    const double* xValues;
    int count;
};

// The values of a subtree over a block. A subtree without the variable has the same value at every
// point, so it is computed once, into data[0], and stands for the whole block.
struct Values {
    const double* data;
    bool uniform;
};

Values blockValues(const x* subtree, int depth, const Block& block, double* out);

template <typename Operation>
Values unaryValues(const x* subtree, int depth, const Block& block, double* out,
                   Operation operation) {
    const Values a = blockValues(subtree->children[0], depth + 1, block, out);
    if (a.uniform) {
        out[0] = operation(a.data[0]);
        return {out, true};
    }
    for (int i = 0; i < block.count; ++i)
        out[i] = operation(a.data[i]);
    return {out, false};
}

// The first operand is computed into `out` itself, the second into the block of this depth, which
// nothing below this node writes.
template <typename Operation>
Values binaryValues(const x* subtree, int depth, const Block& block, double* out,
                    Operation operation) {
    // For x + 3 * x at x = 2: a points at the x values; the product, at depth 1, puts 3 into
    // element 0 of block 0, then 3 * 2 = 6 over it; the sum writes 2 + 6 = 8 to out. Giving b out
    // instead would overwrite a first operand already stored there.
    const Values a = blockValues(subtree->children[0], depth + 1, block, out);
    const Values b = blockValues(subtree->children[1], depth + 1, block, secondOperandBlock(depth));
    if (a.uniform && b.uniform) {
        out[0] = operation(a.data[0], b.data[0]);
        return {out, true};
    }
    if (a.uniform) {
        // Copied before the loop because a.data can be out itself. Adding first = 3 to {1, 2}
        // gives {4, 5}; rereading a.data[0] after the first write would give 4 + 2 = 6 for the
        // second point.
        const double first = a.data[0];
        for (int i = 0; i < block.count; ++i)
            out[i] = operation(first, b.data[i]);
    } else if (b.uniform) {
        const double second = b.data[0];
        for (int i = 0; i < block.count; ++i)
            out[i] = operation(a.data[i], second);
    } else {
        for (int i = 0; i < block.count; ++i)
            out[i] = operation(a.data[i], b.data[i]);
    }
    return {out, false};
}

// The values of `subtree` at the block's points: in `out`, or where they already stand (the
// points' x values for the variable, the operand's values for "++"), so leaves copy nothing.
Values blockValues(const x* subtree, int depth, const Block& block, double* out) {
    switch (subtree->nodeKind) {
    case constantKind:
        out[0] = subtree->value;
        return {out, true};
    case variableKind:
        return {block.xValues, false};
    case unaryPlusKind:
        return blockValues(subtree->children[0], depth + 1, block, out);
    case negationKind:
        return unaryValues(subtree, depth, block, out, [](double a) { return -a; });
    case absoluteKind:
        return unaryValues(subtree, depth, block, out, [](double a) { return std::fabs(a); });
    case sumKind:
        return binaryValues(subtree, depth, block, out, [](double a, double b) { return a + b; });
    case differenceKind:
        return binaryValues(subtree, depth, block, out, [](double a, double b) { return a - b; });
    case productKind:
        return binaryValues(subtree, depth, block, out, [](double a, double b) { return a * b; });
    case quotientKind:
        return binaryValues(subtree, depth, block, out,
                            [](double a, double b) { return quotient(a, b); });
    case powerKind:
        return binaryValues(subtree, depth, block, out,
                            [](double a, double b) { return std::pow(a, b); });
    case sineKind:
        return unaryValues(subtree, depth, block, out, [](double a) { return std::sin(a); });
    case cosineKind:
        return unaryValues(subtree, depth, block, out, [](double a) { return std::cos(a); });
    case exponentialKind:
        return unaryValues(subtree, depth, block, out, [](double a) { return std::exp(a); });
    }
    out[0] = 0.0;
    return {out, true};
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

// Copying the template leaves a leaf with null children; for other nodes the new array's slots are
// uninitialised until the caller fills them. The list must not be empty, as randomInt(0, -1) would
// take a remainder by zero.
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
    // At the height limit the first test settles it and no random number is used. Otherwise the
    // draw has 101 outcomes, 0 to 100: an operandProbability of 30 makes a leaf for 31 of them,
    // and 0 still for one.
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
    // The struct copy has just duplicated the source's children pointer; it must be replaced by an
    // own array, or both trees would free the same children.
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

// Returns the height of subtree and records everything below it, leaving the node itself to the
// caller, who knows the place that holds it. For sin(x) + 3 the entries (depth, height) are x (2,
// 0), sin (1, 1), 3 (1, 0), and getTreeInformation adds the root (0, 2).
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

// Entries hold addresses of pointers into this unit and its nodes, so they last only as long as
// those do. They are appended; the vector is not cleared.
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
        const double divisor = evaluateTree(subtree->children[1], xValue);
        return quotient(evaluateTree(subtree->children[0], xValue), divisor);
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

void Unit::evaluateBlock(const x* subtree, const double* xValues, int count, double* values) {
    const Values computed = blockValues(subtree, 0, Block{xValues, count}, values);
    // A uniform result has only element 0 set and is spread over the block. A bare variable, also
    // under "++", still stands in xValues and is copied; anything else is already in values.
    if (computed.uniform)
        std::fill_n(values, count, computed.data[0]);
    else if (computed.data != values)
        std::copy_n(computed.data, count, values);
}

// Constants carry parentheses too, which keeps a negative one clear after a sign: "(x - (-3))".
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
    double xValues[blockSize];
    double values[blockSize];
    for (int start = 0; start < sizeOfInputVector; start += blockSize) {
        // 300 points are scored in blocks of 128, 128 and 44.
        const int count = std::min(blockSize, sizeOfInputVector - start);
        for (int i = 0; i < count; ++i)
            xValues[i] = inputVector[start + i].first;
        evaluateBlock(root, xValues, count, values);
        for (int i = 0; i < count; ++i) {
            // A NaN, an infinity or a square too large for double counts as squaredRange, the
            // error of missing by the whole y range, so one such point adds 1 to the ratio below
            // and cannot spoil the sum.
            const double error = std::pow(values[i] - inputVector[start + i].second, 2.0);
            errorSum += isInvalid(error) ? squaredRange : error;
        }
    }
    // With y from 0 to 2, squaredRange is 4: an error sum of 4 gives 1 / (1 + 1) = 0.5, and an
    // exact fit gives 1. If the sum overflows to infinity the fitness is 0, not NaN.
    fitness = 1.0 / (errorSum / squaredRange + 1.0);
}
