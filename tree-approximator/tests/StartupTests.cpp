#include "TestSupport.h"

namespace {

using test::InTempDir;

class Startup : public InTempDir {
  protected:
    // The base call makes the temporary directory current, which the readers need to find their
    // files. The globals outlive a test, so the lists are emptied here, while the catalogue is
    // filled just once per process.
    void SetUp() override {
        InTempDir::SetUp();
        inputVector.clear();
        availableOperands.clear();
        availableOperators.clear();
        if (allOperands.empty())
            initializeAllNodes();
    }
};

TEST_F(Startup, SampleIsReadAndSortedByAscendingY) {
    struct Case {
        const char* file;
        std::vector<Point> sample;
    };
    // The first row sorts to y values -1, 2, 5, so minimalY is -1, maximalY is 5 and peakToPeak is
    // 6. The last row shows that tabs, signs and exponents are accepted and that text after the
    // counted pairs is ignored.
    const Case cases[] = {
        {"3\n0 5\n1 -1\n2 2\n", {{1, -1}, {2, 2}, {0, 5}}},
        {"2 0 5 1 -1 2 2", {{1, -1}, {0, 5}}},            // a count of 2 reads two pairs only
        {"3\n0 3\n1 2\n2 1\n", {{2, 1}, {1, 2}, {0, 3}}}, // x travels with its y
        {"1\n4 7\n", {{4, 7}}},
        {"2\t+1.5e1 -2.5E-1\n-3 .5 trailing words", {{15, -0.25}, {-3, 0.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        inputVector.clear();
        dir_.write("points.in", c.file);
        initializeInputVector();
        EXPECT_EQ(inputVector, c.sample);
        EXPECT_EQ(sizeOfInputVector, static_cast<int>(c.sample.size()));
        EXPECT_EQ(minimalY, c.sample.front().second);
        EXPECT_EQ(maximalY, c.sample.back().second);
        EXPECT_EQ(peakToPeak, c.sample.back().second - c.sample.front().second);
    }
}

TEST_F(Startup, ParametersReadInAnyLayoutAndMissingOnesStayZero) {
    struct Case {
        const char* file;
        std::vector<int> parameters;
    };
    // Values past the seventh are ignored. A word that is not a number ends the reading: after
    // "abc" the 20 is not picked up, so the last two parameters both stay 0.
    const Case cases[] = {
        {"50 4 10 5 30 10 20", {50, 4, 10, 5, 30, 10, 20}},
        {"50\n4\n10\n5\n30\n10\n20\n", {50, 4, 10, 5, 30, 10, 20}},
        {"  50 4\t10 5\n\n30 -10 +20 99 junk", {50, 4, 10, 5, 30, -10, 20}},
        {"50 4 10 5 30 10", {50, 4, 10, 5, 30, 10, 0}},
        {"50 4 10 0 30 abc 20", {50, 4, 10, 0, 30, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The pointers stand in the order in which the file gives the values. Zeroing them first
        // keeps a value of the previous row from passing as one that was read.
        int* const parameters[] = {
            &sizeOfPopulation,   &maximalDepthOfTree,      &numberOfIterations, &unitsToPlot,
            &operandProbability, &reproductionProbability, &mutationProbability};
        for (int* parameter : parameters)
            *parameter = 0;
        availableOperators = {allOperators["+"]};
        dir_.write("parameters.in", c.file);
        initializeParameters();
        std::vector<int> read;
        for (int* parameter : parameters)
            read.push_back(*parameter);
        EXPECT_EQ(read, c.parameters);
    }
}

// Reduces a list to its kinds for comparison and checks on the way that no entry carries a
// children array.
std::vector<int> kindsOf(const std::vector<x>& list) {
    std::vector<int> kinds;
    for (const x& entry : list) {
        kinds.push_back(entry.nodeKind);
        EXPECT_EQ(entry.children, nullptr);
    }
    return kinds;
}

TEST_F(Startup, NodeListsFollowTheirSections) {
    struct Case {
        const char* file;
        std::vector<int> operands;
        std::vector<int> operators;
    };
    // Names are case-sensitive and looked up per section: an unknown name, or one from the other
    // section, becomes a constant, as "var" does among the operators of the third row. A count of
    // -3 reads no names, and names beyond the count are ignored.
    const Case cases[] = {
        {"2 var const 11 ++ -- abs + - * / pow sin cos exp",
         {variableKind, constantKind},
         {unaryPlusKind, negationKind, absoluteKind, sumKind, differenceKind, productKind,
          quotientKind, powerKind, sineKind, cosineKind, exponentialKind}},
        {"3\nvar\nvar\nconst\n1\n+\n", {variableKind, variableKind, constantKind}, {sumKind}},
        {"1 var 2 var sin", {variableKind}, {constantKind, sineKind}},
        {"1 sin 1 sin", {constantKind}, {sineKind}},
        {"2 Var CONST 2 Sin EXP", {constantKind, constantKind}, {constantKind, constantKind}},
        {"1 averyveryverylongname 0", {constantKind}, {}},
        {"1 var -3 + - *", {variableKind}, {}},
        {"1 var 1 cos sin exp", {variableKind}, {cosineKind}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        availableOperands.clear();
        availableOperators.clear();
        dir_.write("nodes.in", c.file);
        initializeAvailableNodes();
        EXPECT_EQ(kindsOf(availableOperands), c.operands);
        EXPECT_EQ(kindsOf(availableOperators), c.operators);
    }
}

TEST_F(Startup, ItemsAcrossThePartsOfALongFileReadWhole) {
    // Files are read 64 KiB at a time; blanks in front move the first item across the end of the
    // first part or of the second.
    for (const std::size_t blanks : {65535u, 65533u, 65531u, 65536u, 131069u}) {
        SCOPED_TRACE(blanks);
        const std::string front(blanks, ' ');
        availableOperands.clear();
        availableOperators.clear();
        dir_.write("nodes.in", front.substr(2) + "1 const\t2 sin exp");
        initializeAvailableNodes();
        EXPECT_EQ(kindsOf(availableOperands), (std::vector<int>{constantKind}));
        EXPECT_EQ(kindsOf(availableOperators), (std::vector<int>{sineKind, exponentialKind}));

        dir_.write("parameters.in", front + "123456\n4 10 5 30 10 20");
        initializeParameters();
        EXPECT_EQ(sizeOfPopulation, 123456);
        EXPECT_EQ(mutationProbability, 20);

        inputVector.clear();
        dir_.write("points.in", front + "2 1.25e1 -3 4 5");
        initializeInputVector();
        EXPECT_EQ(inputVector, (std::vector<Point>{{12.5, -3}, {4, 5}}));
    }
}

TEST_F(Startup, CatalogueHoldsThirteenKindsWithTheirArities) {
    const std::pair<const char*, int> arities[] = {
        {"++", 1}, {"--", 1},  {"abs", 1}, {"+", 2},   {"-", 2},   {"*", 2},
        {"/", 2},  {"pow", 2}, {"sin", 1}, {"cos", 1}, {"exp", 1},
    };
    // Lookup with at() throws for a missing name, where operator[] would quietly insert a default
    // entry.
    for (const auto& [name, arity] : arities)
        EXPECT_EQ(allOperators.at(name).arity, arity) << name;
    EXPECT_EQ(allOperands.at("const").arity, 0);
    EXPECT_EQ(allOperands.at("var").arity, 0);
}

} // namespace
