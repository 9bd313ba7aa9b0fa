// A unit: one candidate solution, an expression tree with its fitness (0 to 1, higher is better).
#pragma once

#include "Sorvanta.h"

#include <string>
#include <utility>
#include <vector>

// One entry per node, post-order, root last: the place that holds the node, then its depth and
// the height of its subtree.
using TreeInformation = std::vector<std::pair<x**, std::pair<int, int>>>;

// How a formula writes its constants: as the report and the screen show them, or as Gnuplot must
// read them, each with a decimal point or an exponent, so that it computes in reals.
enum class ConstantText { plain, real };

class Unit {
  public:
    x* root;
    double fitness;

    Unit();
    explicit Unit(int heightLimit);
    Unit(const Unit& other);
    Unit& operator=(const Unit& other);
    ~Unit();

    static x* newNode(const std::vector<x>& templates);
    static x* generateRandomTree(int heightLimit);
    static x* copyTree(const x* subtree);
    static void eraseTree(x* subtree);
    static int maximalDepthBeneath(x* subtree, int nodeDepth, TreeInformation& information);
    void getTreeInformation(TreeInformation& information);

    static double evaluateTree(const x* subtree, double xValue);
    // The most points that evaluateBlock takes at once.
    static constexpr int blockSize = 128;
    // The values of `subtree` at `count` points (1 to blockSize) into `values`: the arithmetic of
    // evaluateTree, done one node at a time over the whole block.
    static void evaluateBlock(const x* subtree, const double* xValues, int count, double* values);
    static std::string treeToString(const x* subtree, ConstantText constants = ConstantText::plain);
    std::string unitToString(ConstantText constants = ConstantText::plain) const;

    void evaluateUnit();
};
