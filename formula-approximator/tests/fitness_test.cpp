#include "helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Slucaj {
    const char* opis;
    std::unique_ptr<Cvor> stablo;
    std::vector<std::pair<double, double>> tocke;
    double dobrota;
};

TEST(Dobrota, SumsCappedSquaredErrors) {
    postaviTablice({"+", "-", "/", "sin", "exp", "ln"});
    Slucaj slucajevi[] = {
        {"empty sample", cvor(op("+"), x(), x()), {}, 0},
        {"exact fit", cvor(op("+"), x(), x()), {{1, 2}, {-3, -6}, {0.5, 1}}, 0},
        {"squares add up", x(), {{0, 1}, {1, 3}, {2, 5}}, 1 + 4 + 9},
        {"a square of exactly 1e4 counts in full", x(), {{0, 100}, {0, 50}}, 1e4 + 2500},
        {"a greater square is capped", x(), {{0, 1000}, {0, -100.5}}, 2e4},
        {"division by zero costs 1e4 per point",
         cvor(op("/"), x(), cvor(op("-"), x(), x())),
         {{1, 0}, {2, 5}, {3, -7}},
         3e4},
        {"an error costs 1e4 even where the value fits", cvor(op("ln"), x()), {{-1, 0}}, 1e4},
        {"NaN counts as 1e9", cvor(op("sin"), cvor(op("exp"), x())), {{1000, 1e9 - 50}}, 2500},
        {"+infinity counts as 1e9", cvor(op("exp"), x()), {{1000, 1e9 + 30}}, 900},
        {"a finite value above 1e9 counts as 1e9", cvor(op("exp"), x()), {{30, 1e9 + 30}}, 900},
        {"a finite value below -1e9 counts as -1e9",
         cvor(op("-"), broj(0), cvor(op("exp"), x())),
         {{30, -1e9 - 20}},
         400},
        {"-infinity counts as -1e9",
         cvor(op("-"), broj(0), cvor(op("exp"), x())),
         {{1000, -1e9 - 20}},
         400},
        {"-infinity is far from 1e9",
         cvor(op("-"), broj(0), cvor(op("exp"), x())),
         {{1000, 1e9}},
         1e4},
    };
    for (Slucaj& slucaj : slucajevi) {
        uzorak.clear();
        for (const auto& [apscisa, ordinata] : slucaj.tocke)
            uzorak.emplace_back(apscisa, ordinata, 0);
        const auto jedna = jedinka(std::move(slucaj.stablo));
        EXPECT_DOUBLE_EQ(jedna->dobrota, slucaj.dobrota) << slucaj.opis;
    }
}

TEST(Dobrota, RandomIndividualsStayWithinTheirBounds) {
    postaviTablice({"+", "-", "*", "/", "^", "sin", "cos", "ln", "exp"}, 21);
    for (int i = -5; i <= 5; ++i)
        uzorak.emplace_back(i * 0.7, i * i - 2.0, 0);
    for (int i = 0; i < 300; ++i) {
        const Jedinka jedna;
        ASSERT_FALSE(std::isnan(jedna.dobrota));
        ASSERT_GE(jedna.dobrota, 0.0);
        // With 11 points the bound is 110000.
        ASSERT_LE(jedna.dobrota, 1e4 * static_cast<double>(uzorak.size()));
        ASSERT_LE(visina(jedna.stablo.get()), MaksDubina);
        ASSERT_FALSE(jedna.stablo->djeca.empty());
    }
}

TEST(Dobrota, CopyKeepsFitnessAndOwnsItsTree) {
    postaviTablice({"+", "*", "sin"}, 4);
    uzorak.emplace_back(1, 2, 0);
    uzorak.emplace_back(2, 3, 0);
    auto izvor = std::make_unique<Jedinka>();
    const std::string tekst = izvor->ToStr();
    const double dobrota = izvor->dobrota;
    const Jedinka kopija(izvor.get());
    EXPECT_EQ(kopija.dobrota, dobrota);
    EXPECT_NE(kopija.stablo.get(), izvor->stablo.get());
    // Destroying the source first shows that the copy's text does not depend on the source's tree.
    izvor.reset();
    EXPECT_EQ(kopija.ToStr(), tekst);
}

TEST(Dobrota, ComparatorsAreAStrictLessThan) {
    postaviTablice({"+"});
    // The sample is empty, so both have fitness 0 and tie; sorting requires that neither then
    // counts as less.
    auto a = jedinka(x());
    auto b = jedinka(x());
    EXPECT_FALSE(cmpJedPtr()(a, b));
    EXPECT_FALSE(cmpJedPtr()(b, a));
    EXPECT_FALSE(cmpJedPtrPtr()(&a, &b));
    b->dobrota = 1;
    EXPECT_TRUE(cmpJedPtr()(a, b));
    EXPECT_FALSE(cmpJedPtr()(b, a));
    EXPECT_TRUE(cmpJedPtrPtr()(&a, &b));
    EXPECT_FALSE(cmpJedPtrPtr()(&b, &a));
}

} // namespace
