#include "helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The constants that end a search and mark an improvement.
constexpr int GranicaStagnacije = 5000;
constexpr double OmjerPoboljsanja = 0.99;
constexpr double SavrsenaDobrota = 1e-6;

// The start of a search: the operators, the sample, the seed, and the fitness of the overall best,
// a lone x.
struct Pocetak {
    std::vector<std::string> operatori;
    std::vector<std::pair<double, double>> tocke;
    unsigned sjeme;
    double dobrota;
};

std::unique_ptr<Jedinka> pripremi(const Pocetak& pocetak) {
    postaviTablice(pocetak.operatori, pocetak.sjeme);
    for (const auto& [apscisa, ordinata] : pocetak.tocke)
        uzorak.emplace_back(apscisa, ordinata, 0);
    Amplituda = 1;
    auto najbolja = jedinka(x());
    najbolja->dobrota = pocetak.dobrota;
    return najbolja;
}

// What a search left: the fitness of each improvement, the overall best, the constants it made, and
// the next value of rand, which tells how far the search drew. Two searches that draw differently
// often come back into step with the generator, since most steps draw the same number of values
// whatever the trees; the constants, made as subtrees are regrown, keep the difference. A replay
// also counts the steps and notes the step of each improvement.
struct Tijek {
    std::vector<double> dobrote;
    std::string formula;
    double dobrota = 0;
    std::vector<std::string> konstante;
    int sljedeciRand = 0;
    int koraci = 0;
    std::vector<int> poboljsanja;
};

void zabiljeziKraj(Tijek& tijek, const Jedinka& najbolja) {
    tijek.formula = najbolja.ToStr();
    tijek.dobrota = najbolja.dobrota;
    for (const VrstaCvora& konstanta : konstante)
        tijek.konstante.push_back(konstanta.predlozak);
    tijek.sljedeciRand = std::rand();
}

Tijek pretrazi(const Pocetak& pocetak) {
    auto najbolja = pripremi(pocetak);
    Evolucija(najbolja);
    Tijek tijek;
    for (const auto& rezultat : MeduRezultati)
        tijek.dobrote.push_back(rezultat->dobrota);
    zabiljeziKraj(tijek, *najbolja);
    return tijek;
}

// Replays the search from the same start with the program's own pieces, step by step as the search
// is meant to go. After the sort of the three drawn members, the one at `zamijenjeni` (the worst,
// 2) is replaced by the child of the other two.
Tijek odigraj(const Pocetak& pocetak, std::size_t zamijenjeni = 2) {
    auto najbolja = pripremi(pocetak);
    Tijek tijek;
    Populacija populacija;
    for (int bezPoboljsanja = 0;
         najbolja->dobrota >= SavrsenaDobrota && bezPoboljsanja < GranicaStagnacije;) {
        ++tijek.koraci;
        auto odabrane = populacija.Odaberi3();
        // Members of equal fitness keep the order in which they were drawn.
        std::stable_sort(odabrane.begin(), odabrane.end(), cmpJedPtrPtr());
        std::vector<Jedinka*> roditelji;
        for (std::size_t i = 0; i < odabrane.size(); ++i)
            if (i != zamijenjeni)
                roditelji.push_back(odabrane[i]->get());
        odabrane[zamijenjeni]->reset();
        auto dijete = std::rand() % 2 != 0 ? Krizaj(roditelji[0], roditelji[1])
                                           : Krizaj(roditelji[1], roditelji[0]);
        dijete->Mutiraj();
        *odabrane[zamijenjeni] = std::move(dijete);
        const Jedinka* b = populacija.best();
        if (b->dobrota / najbolja->dobrota < OmjerPoboljsanja) {
            najbolja = std::make_unique<Jedinka>(b);
            tijek.dobrote.push_back(b->dobrota);
            tijek.poboljsanja.push_back(tijek.koraci);
            bezPoboljsanja = 0;
        } else {
            ++bezPoboljsanja;
        }
    }
    zabiljeziKraj(tijek, *najbolja);
    return tijek;
}

void ocekujIsto(const Tijek& pretraga, const Tijek& replay, const char* opis) {
    EXPECT_EQ(pretraga.dobrote, replay.dobrote) << opis;
    EXPECT_EQ(pretraga.formula, replay.formula) << opis;
    EXPECT_EQ(pretraga.dobrota, replay.dobrota) << opis;
    EXPECT_EQ(pretraga.konstante, replay.konstante) << opis;
    EXPECT_EQ(pretraga.sljedeciRand, replay.sljedeciRand) << opis;
}

// The seed of the searches below. What they find depends on the draws it starts; the two values of
// rand from it are checked first.
constexpr unsigned sjemePretrage = 3;
const std::vector<int> prviRand = {1205554746, 483147985};

// Sine chains over x or a constant all miss a y of 1000 at x = 0 by far more than 100.
const Pocetak jednaki = {{"sin"}, {{0, 1000}}, sjemePretrage, 1e4};

// A lone x misses the first of these points by 0.001, which squares to exactly 1e-6, and fits the
// second; nothing else made of sines comes as close. Crossover makes it out of a sine chain over x.
const Pocetak doMilijuntinke = {{"sin"}, {{0, 0.001}, {1, 1}}, sjemePretrage, 1};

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

TEST(Evolucija, StopsAfterTheStagnationLimitOrAPerfectFit) {
    ASSERT_EQ(randNakon(sjemePretrage, 0, 2), prviRand) << glibcRand;
    Pocetak tocnoOmjer = jednaki;
    tocnoOmjer.dobrota = 1e4 / OmjerPoboljsanja;
    ASSERT_EQ(1e4 / tocnoOmjer.dobrota, OmjerPoboljsanja);
    Pocetak ispodOmjera = jednaki;
    ispodOmjera.dobrota = std::nextafter(tocnoOmjer.dobrota, 2e4);
    ASSERT_LT(1e4 / ispodOmjera.dobrota, OmjerPoboljsanja);
    const struct {
        const char* opis;
        Pocetak pocetak;
        std::size_t poboljsanja;
        double zadnja; // the fitness of the last improvement
        bool savrseno; // whether it ended the search
    } slucajevi[] = {
        {"no member can improve", jednaki, 0, 0, false},
        {"a quotient of exactly 0.99 is no improvement", tocnoOmjer, 0, 0, false},
        {"a quotient just below 0.99 is one", ispodOmjera, 1, 1e4, false},
        {"a fitness of exactly 1e-6 is not perfect", doMilijuntinke, 2, 1e-6, false},
        {"a fitness below 1e-6 is perfect", {{"sin"}, {{0, 0}}, sjemePretrage, 1}, 1, 0, true},
    };
    for (const auto& slucaj : slucajevi) {
        const Tijek replay = odigraj(slucaj.pocetak);
        ASSERT_EQ(replay.dobrote.size(), slucaj.poboljsanja) << slucaj.opis;
        if (slucaj.poboljsanja > 0) {
            EXPECT_EQ(replay.dobrote.back(), slucaj.zadnja) << slucaj.opis;
        }
        const int zadnje = replay.poboljsanja.empty() ? 0 : replay.poboljsanja.back();
        EXPECT_EQ(replay.koraci, slucaj.savrseno ? zadnje : zadnje + GranicaStagnacije)
            << slucaj.opis;
        ocekujIsto(pretrazi(slucaj.pocetak), replay, slucaj.opis);
    }
}

TEST(Evolucija, ReplacesTheWorstOfTheThreeAndTheThirdDrawnAmongEquals) {
    ASSERT_EQ(randNakon(sjemePretrage, 0, 2), prviRand) << glibcRand;
    const struct {
        const char* opis;
        Pocetak pocetak;
    } slucajevi[] = {
        {"all of one fitness", jednaki},
        {"fitness values apart", doMilijuntinke},
    };
    for (const auto& slucaj : slucajevi) {
        const Tijek pretraga = pretrazi(slucaj.pocetak);
        ocekujIsto(pretraga, odigraj(slucaj.pocetak), slucaj.opis);
        // Replacing either of the other two would have made other draws: the fixture tells the
        // three apart.
        for (const std::size_t drugi : {0, 1})
            EXPECT_NE(odigraj(slucaj.pocetak, drugi).konstante, pretraga.konstante)
                << slucaj.opis << drugi;
    }
}

} // namespace
