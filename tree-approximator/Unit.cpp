#include "Unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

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

// What each kind with operands computes: the one home of the kinds' arithmetic, which the walk of
// one point and the block evaluation both apply.
double identity(double a) {
    return a;
}
double negation(double a) {
    return -a;
}
double absolute(double a) {
    return std::fabs(a);
}
double sum(double a, double b) {
    return a + b;
}
double difference(double a, double b) {
    return a - b;
}
double product(double a, double b) {
    return a * b;
}
double quotient(double dividend, double divisor) {
    if (divisor == 0.0)
        divisor = zeroDivisorSubstitute;
    return dividend / divisor;
}
double power(double base, double exponent) {
    return std::pow(base, exponent);
}
double sine(double a) {
    return std::sin(a);
}
double cosine(double a) {
    return std::cos(a);
}
double exponential(double a) {
    return std::exp(a);
}

template <double (*operation)(double)> struct Unary {
    static constexpr int arity = 1;
    double operator()(double a) const { return operation(a); }
};

template <double (*operation)(double, double)> struct Binary {
    static constexpr int arity = 2;
    double operator()(double a, double b) const { return operation(a, b); }
};

// Hands the operation of `kind`, a kind with operands, to `apply`, which gives it its operands.
template <typename Apply> auto withOperation(int kind, Apply apply) {
    switch (kind) {
    case negationKind:
        return apply(Unary<negation>{});
    case absoluteKind:
        return apply(Unary<absolute>{});
    case sumKind:
        return apply(Binary<sum>{});
    case differenceKind:
        return apply(Binary<difference>{});
    case productKind:
        return apply(Binary<product>{});
    case quotientKind:
        return apply(Binary<quotient>{});
    case powerKind:
        return apply(Binary<power>{});
    case sineKind:
        return apply(Unary<sine>{});
    case cosineKind:
        return apply(Unary<cosine>{});
    case exponentialKind:
        return apply(Unary<exponential>{});
    case unaryPlusKind:
    default: // trees hold only the kinds of the catalogue
        return apply(Unary<identity>{});
    }
}

// Room for the second operands of the block evaluation, one block per depth: a node's first
// operand is computed into the node's own output, its second into the block of the node's depth,
// which nothing below the node writes. A block is made the first time a tree reaches its depth.
class OperandBlocks {
  public:
    double* at(int depth) {
        while (static_cast<int>(blocks_.size()) <= depth)
            blocks_.emplace_back(Unit::blockSize);
        return blocks_[static_cast<std::size_t>(depth)].data();
    }

  private:
    std::vector<std::vector<double>> blocks_;
};

struct Block {
    const double* xValues;
    int count;
    OperandBlocks& secondOperands;
};

// The values of a subtree over a block. A subtree without the variable has the same value at every
// point, so it is computed once, into data[0], and stands for the whole block.
struct Values {
    const double* data;
    bool uniform;
};

Values blockValues(const x* subtree, int depth, const Block& block, double* out);

// A node with one operand and one with two, each a function of its own for each operation: the walk
// recurses through them, so they are kept out of line to keep the frames of the walk small.
template <typename Operation>
[[gnu::noinline]] Values unaryValues(const x* subtree, int depth, const Block& block, double* out,
                                     Operation operation) {
    const Values a = blockValues(subtree->children[0], depth + 1, block, out);
    // The operand's values stand for those of "++" where they are, uncopied.
    if constexpr (std::is_same_v<Operation, Unary<identity>>)
        return a;
    if (a.uniform) {
        out[0] = operation(a.data[0]);
        return {out, true};
    }
    for (int i = 0; i < block.count; ++i)
        out[i] = operation(a.data[i]);
    return {out, false};
}

// The first operand is computed into `out` itself, the second into the block of this depth.
template <typename Operation>
[[gnu::noinline]] Values binaryValues(const x* subtree, int depth, const Block& block, double* out,
                                      Operation operation) {
    const Values a = blockValues(subtree->children[0], depth + 1, block, out);
    const Values b =
        blockValues(subtree->children[1], depth + 1, block, block.secondOperands.at(depth));
    if (a.uniform && b.uniform) {
        out[0] = operation(a.data[0], b.data[0]);
        return {out, true};
    }
    if (a.uniform) {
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

// The values of `subtree` at the block's points: in `out`, or, for the variable, where they already
// stand.
Values blockValues(const x* subtree, int depth, const Block& block, double* out) {
    if (subtree->nodeKind == constantKind) {
        out[0] = subtree->value;
        return {out, true};
    }
    if (subtree->nodeKind == variableKind)
        return {block.xValues, false};
    return withOperation(subtree->nodeKind, [subtree, depth, &block, out](auto operation) {
        if constexpr (decltype(operation)::arity == 1)
            return unaryValues(subtree, depth, block, out, operation);
        else
            return binaryValues(subtree, depth, block, out, operation);
    });
}

int operandCount(int kind) {
    return withOperation(kind, [](auto operation) { return decltype(operation)::arity; });
}

// A constant's number as an output string stream in its default state writes it, which is printf's
// %g; for Gnuplot, a whole number also gets a decimal point, since Gnuplot would otherwise divide
// and raise such numbers as integers.
void appendNumber(double value, ConstantText constants, std::string& text) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", value);
    text += number;
    const bool whole = std::strspn(number, "-0123456789") == std::strlen(number);
    if (constants == ConstantText::real && whole)
        text += ".0";
}

// The formula text of each kind with operands, by kind (the two leaves write their own): its first
// operand stands between `open` and `between`, its second, if it has one, between `between` and
// `close`.
struct FormulaPieces {
    const char* open;
    const char* between;
    const char* close;
};

constexpr FormulaPieces formulaPieces[] = {
    {"", "", ""},      {"", "", ""},       {"(+ (", "", "))"}, {"(- (", "", "))"},
    {"abs(", "", ")"}, {"(", " + ", ")"},  {"(", " - ", ")"},  {"(", " * ", ")"},
    {"(", " / ", ")"}, {"(", " ** ", ")"}, {"sin(", "", ")"},  {"cos(", "", ")"},
    {"exp(", "", ")"},
};

void appendText(const x* subtree, ConstantText constants, std::string& text) {
    if (subtree->nodeKind == constantKind) {
        text += '(';
        appendNumber(subtree->value, constants, text);
        text += ')';
        return;
    }
    if (subtree->nodeKind == variableKind) {
        text += 'x';
        return;
    }
    const FormulaPieces& pieces = formulaPieces[subtree->nodeKind];
    text += pieces.open;
    appendText(subtree->children[0], constants, text);
    if (operandCount(subtree->nodeKind) == 2) {
        text += pieces.between;
        appendText(subtree->children[1], constants, text);
    }
    text += pieces.close;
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
    *node = templates[randomIndex(templates.size())];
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
    if (subtree->nodeKind == constantKind)
        return subtree->value;
    if (subtree->nodeKind == variableKind)
        return xValue;
    return withOperation(subtree->nodeKind, [subtree, xValue](auto operation) {
        const double a = evaluateTree(subtree->children[0], xValue);
        if constexpr (decltype(operation)::arity == 1)
            return operation(a);
        else
            return operation(a, evaluateTree(subtree->children[1], xValue));
    });
}

void Unit::evaluateBlock(const x* subtree, const double* xValues, int count, double* values) {
    // The evaluation's own room, one per thread, kept from call to call: once the deepest tree of
    // the run has been met, evaluations allocate nothing.
    thread_local OperandBlocks secondOperands;
    const Values computed = blockValues(subtree, 0, Block{xValues, count, secondOperands}, values);
    if (computed.uniform)
        std::fill_n(values, count, computed.data[0]);
    else if (computed.data != values)
        std::copy_n(computed.data, count, values);
}

std::string Unit::treeToString(const x* subtree, ConstantText constants) {
    std::string text;
    appendText(subtree, constants, text);
    return text;
}

std::string Unit::unitToString(ConstantText constants) const {
    return treeToString(root, constants);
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
