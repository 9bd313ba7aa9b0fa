#include "helpers.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Collects the address of each node, so that two trees can be compared for shared nodes rather
// than for equal content.
void zbirkaCvorova(const Cvor* korijen, std::set<const Cvor*>& cvorovi) {
    cvorovi.insert(korijen);
    for (const auto& dijete : korijen->djeca)
        zbirkaCvorova(dijete.get(), cvorovi);
}

// A node without children counts as one leaf; an inner node adds up its children and does not
// count itself.
int brojListova(const Cvor* korijen) {
    if (korijen->djeca.empty())
        return 1;
    int broj = 0;
    for (const auto& dijete : korijen->djeca)
        broj += brojListova(dijete.get());
    return broj;
}

TEST(Stablo, RendersThroughTheTemplates) {
    postaviTablice({"+", "sin", "^", "ln", "cos", "-"});
    const struct {
        std::unique_ptr<Cvor> stablo;
        std::string tekst;
        std::string gnu;
    } slucajevi[] = {
        {cvor(op("+"), x(), cvor(op("sin"), broj(-3.25))), "(x)+(sin(-3.250000))",
         "(x)+(sin(-3.250000))"},
        {cvor(op("^"), cvor(op("ln"), x()), broj(2)), "(log(x))^(2.000000)",
         "(log(x))**(2.000000)"},
        {x(), "x", "x"},
        {cvor(op("cos"), x()), "cos(x)", "cos(x)"},
        {cvor(op("-"), broj(1), x()), "(1.000000)-(x)", "(1.000000)-(x)"},
    };
    for (const auto& slucaj : slucajevi) {
        EXPECT_EQ(slucaj.stablo->ToStr(), slucaj.tekst);
        EXPECT_EQ(slucaj.stablo->ToGnu(), slucaj.gnu);
    }
}

TEST(Stablo, FullWithOneOperatorHasItsExactShape) {
    postaviTablice({"+"});
    const auto zbroj = full(MaksDubina);
    // A full binary tree of depth 12 has 2^13 - 1 = 8191 nodes, of which 2^12 = 4096 are leaves.
    EXPECT_EQ(brojCvorova(zbroj.get()), 8191);
    EXPECT_EQ(brojListova(zbroj.get()), 4096);
    postaviTablice({"sin"});
    // With a one-operand operator the tree is a chain: d operators and one terminal.
    for (int d = 0; d <= MaksDubina; ++d)
        EXPECT_EQ(brojCvorova(full(d).get()), d + 1);
}

TEST(Stablo, GrowersKeepWithinTheirDepth) {
    postaviTablice({"+", "sin", "*", "exp"}, 7);
    for (int d = 0; d <= MaksDubina; ++d) {
        for (int i = 0; i < 40; ++i) {
            EXPECT_LE(visina(grow(d).get()), d);
            // full puts operators on every level above the last, so it reaches the depth exactly,
            // while grow may stop earlier.
            EXPECT_EQ(visina(full(d).get()), d);
            EXPECT_LE(visina(rndStablo(d).get()), d);
        }
    }
    // Asked for MaksDubina, grow must take an operator whatever it draws; otherwise about 30 % of
    // these trees would be a lone terminal.
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(grow(MaksDubina)->djeca.empty());
}

TEST(Stablo, DeepCopySharesKindsButNoNode) {
    postaviTablice({"+", "sin", "/"}, 3);
    auto izvor = rndStablo(MaksDubina);
    const std::string tekst = izvor->ToStr();
    const auto kopija = std::make_unique<Cvor>(izvor.get());
    EXPECT_EQ(kopija->ToStr(), tekst);
    EXPECT_EQ(kopija->ToGnu(), izvor->ToGnu());
    // The pointers are equal: a copy refers to the same table entry instead of duplicating the
    // kind.
    EXPECT_EQ(kopija->vrsta, izvor->vrsta);
    std::set<const Cvor*> izvorni;
    std::set<const Cvor*> kopirani;
    zbirkaCvorova(izvor.get(), izvorni);
    zbirkaCvorova(kopija.get(), kopirani);
    for (const Cvor* c : kopirani)
        EXPECT_EQ(izvorni.count(c), 0u);
    // Releasing the source first shows that the copy can be rendered without it.
    izvor.reset();
    EXPECT_EQ(kopija->ToStr(), tekst);
}

TEST(Slucajno, Rnd01StaysBelowOne) {
    postaviTablice({"+"}, 11);
    for (int i = 0; i < 100000; ++i) {
        const double r = rnd01();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
    // With this seed the 100456th value of rand is its largest, 2147483647, which gives 0.
    ASSERT_EQ(randNakon(8406, 100455), std::vector<int>{2147483647}) << glibcRand;
    postaviRand(8406, 100455);
    EXPECT_EQ(rnd01(), 0.0);
}

TEST(Slucajno, NewConstantIsWrittenWithSixDecimals) {
    postaviTablice({"+"});
    dodajKonstantu(1.5);
    const VrstaCvora* nova = dodajKonstantu(-3.25);
    // The variable x comes first in the table, so two additions make three entries.
    ASSERT_EQ(konstante.size(), 3u);
    EXPECT_EQ(nova, &konstante.back());
    EXPECT_EQ(nova->naziv, "K");
    EXPECT_EQ(nova->predlozak, "-3.250000");
    EXPECT_EQ(nova->predlozakGnu, "-3.250000");
    EXPECT_EQ(nova->brojOperanada, 0);
    // Rounding to six decimals carries over, so the text can reach 100 although the number is
    // below it.
    EXPECT_EQ(dodajKonstantu(99.99999995)->predlozak, "100.000000");
}

TEST(Slucajno, PoolStopsAtItsCapacityAndNeverMoves) {
    postaviTablice({"+"}, 5);
    const VrstaCvora* pocetak = konstante.data();
    const VrstaCvora* prva = nullptr;
    // Most draws give the variable, so this repeats until the first real constant turns up.
    while (prva == nullptr) {
        const VrstaCvora* vrsta = rndKonst();
        if (vrsta != varijabla())
            prva = vrsta;
    }
    const std::string tekstPrve = prva->predlozak;
    int varijable = 0;
    // Each new constant needs a draw that misses the variable, about 3 in 10, so the 999 free
    // places fill after some 3300 draws, well within the loop.
    for (int i = 0; i < 20000; ++i)
        varijable += rndKonst() == varijabla();
    EXPECT_EQ(konstante.size(), 1000u);
    EXPECT_EQ(konstante.data(), pocetak);
    EXPECT_EQ(prva->predlozak, tekstPrve);
    // Once the pool is full, a uniform pick can also land on x, which adds only 0.3 / 1000 to the
    // share of 0.7.
    EXPECT_NEAR(varijable / 20000.0, 0.7, 0.02);
}

TEST(Slucajno, RndOpDrawsByRepeats) {
    postaviTablice({"+", "sin", "+"}, 9);
    int zbrojevi = 0;
    for (int i = 0; i < 30000; ++i)
        zbrojevi += rndOp()->naziv == "+";
    // Two of the three entries are +, and each entry is equally likely.
    EXPECT_NEAR(zbrojevi / 30000.0, 2.0 / 3.0, 0.02);
}

} // namespace
