#include "helpers.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// + with x on the left and sin of x on the right.
std::unique_ptr<Cvor> primjer() {
    return cvor(op("+"), x(), cvor(op("sin"), x()));
}

TEST(Odabir, NumbersEligibleNodesInPostOrder) {
    postaviTablice({"+", "sin"});
    const auto stablo = primjer();
    Cvor* lijevi = stablo->djeca[0].get();
    Cvor* sinus = stablo->djeca[1].get();
    Cvor* donji = sinus->djeca[0].get();
    // A node is eligible when the height of its own subtree is at most granica. In (x)+(sin(x))
    // both leaves have height 0, sin has 1 and the root 2, so the bounds 0, 1 and 2 admit two,
    // three and four nodes, and 12 admits no more than 2 does.
    const struct {
        int granica;
        std::vector<std::pair<Cvor*, int>> redom; // node and its depth, by number
    } slucajevi[] = {
        {0, {{lijevi, 1}, {donji, 2}}},
        {1, {{lijevi, 1}, {donji, 2}, {sinus, 1}}},
        {2, {{lijevi, 1}, {donji, 2}, {sinus, 1}, {stablo.get(), 0}}},
        {12, {{lijevi, 1}, {donji, 2}, {sinus, 1}, {stablo.get(), 0}}},
    };
    for (const auto& slucaj : slucajevi) {
        int najveca = 0;
        EXPECT_EQ(IzbrojiCvorove(stablo.get(), slucaj.granica, 0, najveca),
                  static_cast<int>(slucaj.redom.size()));
        // The greatest depth covers the whole tree, including nodes that the bound excludes.
        EXPECT_EQ(najveca, 2);
        for (std::size_t n = 0; n < slucaj.redom.size(); ++n) {
            // NadiNtog counts this number down through its reference, so each lookup needs a fresh
            // copy.
            int redniBroj = static_cast<int>(n);
            int m = 0;
            int dubina = -1;
            EXPECT_EQ(NadiNtog(stablo.get(), slucaj.granica, redniBroj, 0, m, dubina),
                      slucaj.redom[n].first);
            EXPECT_EQ(dubina, slucaj.redom[n].second);
        }
        // A number one past the last finds nothing. Each eligible node takes one off, so a start
        // at the count ends at exactly 0.
        int iza = static_cast<int>(slucaj.redom.size());
        int m = 0;
        int dubina = -1;
        EXPECT_EQ(NadiNtog(stablo.get(), slucaj.granica, iza, 0, m, dubina), nullptr);
        EXPECT_EQ(iza, 0);
    }
}

TEST(Odabir, LoneLeafIsAlwaysChosen) {
    postaviTablice({"+"});
    const auto list = x();
    // A leaf has height 0 and passes even the bound 0, which leaves one candidate and makes the
    // draw certain.
    for (int granica = 0; granica <= MaksDubina; ++granica) {
        int dubina = -1;
        EXPECT_EQ(SlucajniCvor(list.get(), granica, dubina), list.get());
        EXPECT_EQ(dubina, 0);
    }
}

TEST(Krizanje, ReplacesTheReceivingSubtreeByACopyOfTheDonors) {
    postaviTablice({"sin"});
    uzorak.emplace_back(1, 1, 0);
    const struct {
        std::unique_ptr<Cvor> primatelj;
        std::unique_ptr<Cvor> davatelj;
        std::set<std::string> djeca;
    } slucajevi[] = {
        {x(), cvor(op("sin"), x()), {"sin(x)", "x"}},
        {cvor(op("sin"), x()), broj(5), {"5.000000", "sin(5.000000)"}},
    };
    for (const auto& slucaj : slucajevi) {
        auto primatelj = jedinka(std::make_unique<Cvor>(slucaj.primatelj.get()));
        auto davatelj = jedinka(std::make_unique<Cvor>(slucaj.davatelj.get()));
        // No fitness can be negative: a child that kept this one was not evaluated again, even
        // where its tree is the first parent's.
        primatelj->dobrota = -1;
        std::set<std::string> djeca;
        for (int i = 0; i < 100; ++i) {
            const auto dijete = Krizaj(primatelj.get(), davatelj.get());
            djeca.insert(dijete->ToStr());
            EXPECT_EQ(jedinka(std::make_unique<Cvor>(dijete->stablo.get()))->dobrota,
                      dijete->dobrota);
        }
        EXPECT_EQ(djeca, slucaj.djeca);
        EXPECT_EQ(primatelj->ToStr(), slucaj.primatelj->ToStr());
        EXPECT_EQ(primatelj->dobrota, -1);
        EXPECT_EQ(davatelj->ToStr(), slucaj.davatelj->ToStr());
    }
}

TEST(Krizanje, ManyCrossoversAndMutationsKeepParentsAndHeights) {
    postaviTablice({"+", "-", "*", "sin", "exp"}, 17);
    for (int i = 0; i < 8; ++i)
        uzorak.emplace_back(i, 2.0 * i + 1.0, 0);
    std::vector<std::unique_ptr<Jedinka>> jedinke;
    for (int i = 0; i < 20; ++i)
        jedinke.push_back(std::make_unique<Jedinka>());
    for (int korak = 0; korak < 3000; ++korak) {
        // Receiver and donor may be the same individual; Krizaj changes a copy, so that is a valid
        // case.
        auto& primatelj = jedinke[static_cast<std::size_t>(std::rand()) % jedinke.size()];
        auto& davatelj = jedinke[static_cast<std::size_t>(std::rand()) % jedinke.size()];
        const std::string tekstPrimatelja = primatelj->ToStr();
        const std::string tekstDavatelja = davatelj->ToStr();
        const double dobrotaPrimatelja = primatelj->dobrota;
        auto dijete = Krizaj(primatelj.get(), davatelj.get());
        ASSERT_EQ(primatelj->ToStr(), tekstPrimatelja);
        ASSERT_EQ(davatelj->ToStr(), tekstDavatelja);
        ASSERT_EQ(primatelj->dobrota, dobrotaPrimatelja);
        dijete->Mutiraj();
        ASSERT_LE(visina(dijete->stablo.get()), MaksDubina) << dijete->ToStr();
        // Children go back into the pool, so a height error would build up over the steps. The
        // overwritten slot may hold a parent, which is why this comes after the comparisons.
        jedinke[static_cast<std::size_t>(std::rand()) % jedinke.size()] = std::move(dijete);
    }
}

TEST(Mutacija, KeepsTreesWithinTheHeightLimitAndReachesIt) {
    const struct {
        const char* opis;
        unsigned sjeme;
        std::unique_ptr<Cvor> (*stablo)();
    } slucajevi[] = {
        // Mutating the node at depth 11 may only regrow single terminals.
        {"a chain of twelve sines", 2, [] { return full(MaksDubina); }},
        // Below the root at depth 0 a full regrowth reaches depth 12 exactly.
        {"sin of x", 10, [] { return cvor(op("sin"), x()); }},
    };
    for (const auto& slucaj : slucajevi) {
        postaviTablice({"sin"}, slucaj.sjeme);
        uzorak.emplace_back(0.5, 0.5, 0);
        const auto izvor = jedinka(slucaj.stablo());
        int najvisa = 0;
        int promjene = 0;
        for (int i = 0; i < 4000; ++i) {
            Jedinka kopija(izvor.get());
            kopija.Mutiraj();
            ASSERT_LE(visina(kopija.stablo.get()), MaksDubina) << kopija.ToStr();
            najvisa = std::max(najvisa, visina(kopija.stablo.get()));
            promjene += kopija.ToStr() != izvor->ToStr();
            const auto ocjena = jedinka(std::make_unique<Cvor>(kopija.stablo.get()));
            ASSERT_EQ(ocjena->dobrota, kopija.dobrota);
        }
        EXPECT_EQ(najvisa, MaksDubina) << slucaj.opis;
        EXPECT_GT(promjene, 50) << slucaj.opis;
    }
}

TEST(Mutacija, ActsInOneCallOfTwentyAndOnlyThenEvaluates) {
    postaviTablice({"+", "sin"}, 6);
    uzorak.emplace_back(1, 1, 0);
    const auto izvor = jedinka(primjer());
    izvor->dobrota = -1;
    int ocijenjene = 0;
    for (int i = 0; i < 20000; ++i) {
        Jedinka kopija(izvor.get());
        kopija.Mutiraj();
        // An acting call evaluates even when it picked a leaf and changed nothing, so the mark
        // counts calls that acted, not texts that changed.
        if (kopija.dobrota != -1) {
            ++ocijenjene;
            EXPECT_EQ(kopija.dobrota,
                      jedinka(std::make_unique<Cvor>(kopija.stablo.get()))->dobrota);
        } else {
            EXPECT_EQ(kopija.ToStr(), "(x)+(sin(x))");
        }
    }
    // About 1000 of the 20000 calls are expected to act. The tolerance allows 200 either way, more
    // than six standard deviations.
    EXPECT_NEAR(ocijenjene / 20000.0, 0.05, 0.01);
}

TEST(Mutacija, ActsUpToADrawOfFivePerCent) {
    // The two values of rnd01 next to 0.05, which no value of rand gives exactly: 107374182 /
    // 2147483647 lies just below it, 107374183 / 2147483647 just above.
    const struct {
        unsigned sjeme;
        int preskoceno;
        int vrijednost;
        bool mutira;
    } slucajevi[] = {
        {674918, 1755, 107374182, true},
        {699518, 1005, 107374183, false},
    };
    postaviTablice({"+", "sin"});
    uzorak.emplace_back(1, 1, 0);
    const auto izvor = jedinka(primjer());
    for (const auto& slucaj : slucajevi) {
        ASSERT_EQ(randNakon(slucaj.sjeme, slucaj.preskoceno), std::vector<int>{slucaj.vrijednost})
            << glibcRand;
        Jedinka kopija(izvor.get());
        kopija.dobrota = -1;
        postaviRand(slucaj.sjeme, slucaj.preskoceno);
        kopija.Mutiraj();
        EXPECT_EQ(kopija.dobrota != -1, slucaj.mutira) << slucaj.vrijednost;
    }
}

} // namespace
