/*
 * Checks the steady-state search from its parts up to whole runs: the population and its best
 * member, the draw of three slots, their ordering, and when Evolucija stops. The fixture supplies
 * operators and a five-point sample for the tests that need a population. Fitness values are set
 * by hand where a test needs ties or a value right at a bound.
 */
#include "helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

class Pretraga : public ::testing::Test {
  protected:
    void SetUp() override {
        postaviTablice({"+", "*", "sin"}, 13);
        for (int i = 0; i < 5; ++i)
            uzorak.emplace_back(i, i * i + 1.0, 0);
    }
};

TEST_F(Pretraga, PopulationHoldsSeventyAndBestIsALowest) {
    Populacija populacija;
    ASSERT_EQ(populacija.jedinke.size(), 70u);
    double najniza = populacija.jedinke.front()->dobrota;
    for (const auto& jedna : populacija.jedinke)
        najniza = std::min(najniza, jedna->dobrota);
    const Jedinka* b = populacija.best();
    EXPECT_EQ(b->dobrota, najniza);
    // best sorts the population in place, so the individual it returns sits in the first slot.
    EXPECT_EQ(b, populacija.jedinke.front().get());
    EXPECT_TRUE(std::is_sorted(populacija.jedinke.begin(), populacija.jedinke.end(), cmpJedPtr()));
}

TEST_F(Pretraga, Odaberi3GivesThreeDistinctSlots) {
    Populacija populacija;
    // Slots are told apart by address, not by the individuals in them, which may look alike.
    std::set<const std::unique_ptr<Jedinka>*> vidjeni;
    for (int i = 0; i < 2000; ++i) {
        const auto odabrane = populacija.Odaberi3();
        ASSERT_EQ(odabrane.size(), 3u);
        ASSERT_NE(odabrane[0], odabrane[1]);
        ASSERT_NE(odabrane[0], odabrane[2]);
        ASSERT_NE(odabrane[1], odabrane[2]);
        for (const auto* slot : odabrane) {
            ASSERT_GE(slot, populacija.jedinke.data());
            ASSERT_LT(slot, populacija.jedinke.data() + populacija.jedinke.size());
            vidjeni.insert(slot);
        }
    }
    // A given slot is missed by one draw with chance 67/70, so missing it in all 2000 draws is
    // practically impossible.
    EXPECT_EQ(vidjeni.size(), 70u);
}

TEST_F(Pretraga, SortOfThreePutsTheWorstLastAndTheThirdAmongEquals) {
    std::vector<std::unique_ptr<Jedinka>> clanovi;
    // Members 0 to 2 tie at 5, member 3 is the best and member 4 the worst.
    for (double dobrota : {5.0, 5.0, 5.0, 1.0, 9.0}) {
        clanovi.push_back(jedinka(x()));
        clanovi.back()->dobrota = dobrota;
    }
    // Draw {4, 3, 0} has fitness 9, 1, 5 and must become {3, 0, 4}. Among equals the draw order
    // stays, so {2, 0, 1} is unchanged and its last slot, 1, is the one the search would replace.
    const struct {
        std::vector<int> izvuceni;
        std::vector<int> poredak;
    } slucajevi[] = {
        {{0, 1, 2}, {0, 1, 2}}, {{2, 0, 1}, {2, 0, 1}}, {{4, 3, 0}, {3, 0, 4}},
        {{0, 4, 1}, {0, 1, 4}}, {{1, 3, 2}, {3, 1, 2}},
    };
    for (const auto& slucaj : slucajevi) {
        std::vector<std::unique_ptr<Jedinka>*> odabrane;
        for (int i : slucaj.izvuceni)
            odabrane.push_back(&clanovi[static_cast<std::size_t>(i)]);
        std::sort(odabrane.begin(), odabrane.end(), cmpJedPtrPtr());
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(odabrane[i], &clanovi[static_cast<std::size_t>(slucaj.poredak[i])]);
    }
}

TEST_F(Pretraga, EmptySampleEndsEachSearchWithoutAStep) {
    // With no points the sum of errors is 0, which is below the perfect-fit bound, so Evolucija
    // returns before its first step.
    uzorak.clear();
    auto najbolja = std::make_unique<Jedinka>();
    const std::string tekst = najbolja->ToStr();
    for (int i = 0; i < 3; ++i)
        Evolucija(najbolja);
    EXPECT_EQ(najbolja->ToStr(), tekst);
    EXPECT_TRUE(MeduRezultati.empty());
}

TEST(Evolucija, StepsRunUnlessTheBestFitsBelowTheBound) {
    // The bound is strict: 1e-6 is not below itself, so the search runs and finds 0, while 0.99e-6
    // ends it at once.
    const struct {
        double dobrota;
        std::size_t poboljsanja;
    } slucajevi[] = {{1e-6, 1}, {0.99e-6, 0}};
    for (const auto& slucaj : slucajevi) {
        // A sine chain over x fits the point (0, 0) exactly, so the first step improves on any
        // fitness above 0 and ends the search.
        postaviTablice({"sin"}, 19);
        uzorak.emplace_back(0, 0, 0);
        Amplituda = 1e-6;
        auto najbolja = jedinka(cvor(op("sin"), broj(1)));
        // The overwritten fitness alone decides whether the search starts; the tree is not
        // evaluated again.
        najbolja->dobrota = slucaj.dobrota;
        const Jedinka* prva = najbolja.get();
        Evolucija(najbolja);
        ASSERT_EQ(MeduRezultati.size(), slucaj.poboljsanja) << slucaj.dobrota;
        if (slucaj.poboljsanja == 0) {
            // Without an improvement the caller's object is not even replaced by an equal one.
            EXPECT_EQ(najbolja.get(), prva);
            EXPECT_EQ(najbolja->dobrota, slucaj.dobrota);
            continue;
        }
        const Jedinka* zapis = MeduRezultati.back().get();
        // The record and the best are separate deep copies, so replacing one leaves the other
        // usable.
        EXPECT_NE(zapis, najbolja.get());
        EXPECT_NE(zapis->stablo.get(), najbolja->stablo.get());
        EXPECT_EQ(zapis->dobrota, 0.0);
        EXPECT_EQ(najbolja->dobrota, 0.0);
        EXPECT_EQ(zapis->ToStr(), najbolja->ToStr());
    }
}

} // namespace
