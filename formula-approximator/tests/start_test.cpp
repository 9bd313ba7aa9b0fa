#include "helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/types.h>

namespace {

// The stream reads straight from the string's buffer, so the string must outlive it and stay
// unchanged.
std::FILE* izTeksta(std::string& tekst) {
    return fmemopen(tekst.data(), tekst.size(), "r");
}

// The parameter is a copy of its own, which keeps the buffer alive until the stream is closed.
void citajOperatoreIz(std::string tekst) {
    std::FILE* datoteka = izTeksta(tekst);
    citajOperatore(datoteka);
    std::fclose(datoteka);
}

void citajUzorakIz(std::string tekst) {
    std::FILE* datoteka = tekst.empty() ? std::tmpfile() : izTeksta(tekst);
    citajUzorak(datoteka);
    std::fclose(datoteka);
}

// A stream that gives `tekst` and then, when `greskaIza` is set, fails every further read, as a
// disk with a bad block or a directory does.
struct Izvor {
    std::string tekst;
    bool greskaIza;
    std::size_t procitano = 0;
};

ssize_t citajIzvor(void* kolacic, char* spremnik, std::size_t velicina) {
    auto& izvor = *static_cast<Izvor*>(kolacic);
    const std::size_t preostalo = izvor.tekst.size() - izvor.procitano;
    if (preostalo == 0)
        return izvor.greskaIza ? -1 : 0;
    const std::size_t broj = std::min(velicina, preostalo);
    izvor.tekst.copy(spremnik, broj, izvor.procitano);
    izvor.procitano += broj;
    return static_cast<ssize_t>(broj);
}

std::FILE* otvoriIzvor(Izvor& izvor) {
    return fopencookie(&izvor, "r", {citajIzvor, nullptr, nullptr, nullptr});
}

std::vector<std::string> nazivi() {
    std::vector<std::string> rezultat;
    for (const VrstaCvora& vrsta : operatori)
        rezultat.push_back(vrsta.naziv);
    return rezultat;
}

TEST(Tablice, HoldTheNineKindsAndTheVariable) {
    postaviTablice({});
    // Columns are the name, the template for the parser, the template for gnuplot and the operand
    // count, the last as text so that a row has one type.
    const std::vector<std::vector<std::string>> redovi = {
        {"+", "(O)+(O)", "(O)+(O)", "2"},  {"-", "(O)-(O)", "(O)-(O)", "2"},
        {"*", "(O)*(O)", "(O)*(O)", "2"},  {"/", "(O)/(O)", "(O)/(O)", "2"},
        {"^", "(O)^(O)", "(O)**(O)", "2"}, {"sin", "sin(O)", "sin(O)", "1"},
        {"cos", "cos(O)", "cos(O)", "1"},  {"ln", "log(O)", "log(O)", "1"},
        {"exp", "exp(O)", "exp(O)", "1"}};
    ASSERT_EQ(sviOperatori.size(), redovi.size());
    for (std::size_t i = 0; i < redovi.size(); ++i) {
        EXPECT_EQ(sviOperatori[i].naziv, redovi[i][0]);
        EXPECT_EQ(sviOperatori[i].predlozak, redovi[i][1]);
        EXPECT_EQ(sviOperatori[i].predlozakGnu, redovi[i][2]);
        EXPECT_EQ(std::to_string(sviOperatori[i].brojOperanada), redovi[i][3]);
    }
    ASSERT_EQ(konstante.size(), 1u);
    EXPECT_EQ(konstante[0].predlozak, "x");
    EXPECT_EQ(konstante[0].predlozakGnu, "x");
    EXPECT_EQ(konstante[0].brojOperanada, 0);
    // The reserved room matters because nodes keep pointers to entries of konstante; growth beyond
    // it would move them.
    EXPECT_EQ(konstante.capacity(), 1000u);
}

TEST(Operatori, SelectWholeWordsInFileOrder) {
    // A word of 200 characters with an operator name inside; it must count as one unknown word.
    const std::string dugaRijec = std::string(96, 'a') + "exp" + std::string(101, 'b');
    // Names match exactly: case counts, log is the written form of ln and not its name, and
    // sin,cos without a space is a single unknown word. A repeated name is kept each time.
    const struct {
        std::string tekst;
        std::vector<std::string> odabrani;
    } slucajevi[] = {
        {"exp + exp", {"exp", "+", "exp"}},
        {"exp\n+\n\texp\n", {"exp", "+", "exp"}},
        {"SIN Sin log tan ** sin,cos", {}},
        {"+ - * / ^ sin cos ln exp", {"+", "-", "*", "/", "^", "sin", "cos", "ln", "exp"}},
        {"", {}},
        {dugaRijec + " ln " + dugaRijec, {"ln"}},
        // A reader with room for 96 characters would see the name as a word of its own.
        {std::string(96, 'a') + "sin", {}},
        {"^^ ^ ++", {"^"}},
    };
    for (const auto& slucaj : slucajevi) {
        postaviTablice({});
        citajOperatoreIz(slucaj.tekst);
        EXPECT_EQ(nazivi(), slucaj.odabrani) << slucaj.tekst;
    }
}

TEST(Operatori, LnIsWrittenLogAndPowerDiffersForGnuplot) {
    postaviTablice({});
    citajOperatoreIz("ln ^");
    ASSERT_EQ(operatori.size(), 2u);
    EXPECT_EQ(operatori[0].predlozak, "log(O)");
    EXPECT_EQ(operatori[0].predlozakGnu, "log(O)");
    EXPECT_EQ(operatori[1].predlozak, "(O)^(O)");
    EXPECT_EQ(operatori[1].predlozakGnu, "(O)**(O)");
}

TEST(Uzorak, ReadsPairsUntilTheFirstThatIsNotTwoNumbers) {
    // A number ends where its form ends. 1-2 is therefore the pair 1 and -2, 0x10 gives 0 and then
    // stops at x, and 1,5 gives 1 and then stops at the comma. An exponent without digits is left
    // unread, so -3e gives -3, and in 1e 2 the leftover e blocks the second number. A number
    // without a partner is dropped.
    const struct {
        std::string tekst;
        std::vector<std::pair<double, double>> tocke;
        double amplituda;
    } slucajevi[] = {
        {"1 2 3 4 5", {{1, 2}, {3, 4}}, 2},
        {"1 2\n3 4\nx 5 6 7", {{1, 2}, {3, 4}}, 2},
        {"0 3\n1 -2\n2 7\n", {{0, 3}, {1, -2}, {2, 7}}, 9},
        {"0 1,5 2 3", {{0, 1}}, 1e-6},
        {"1,5 2", {}, 1e-6},
        {"", {}, 1e-6},
        {"abc 1 2", {}, 1e-6},
        {"1 inf 2 3", {}, 1e-6},
        {"1 2 nan 3", {{1, 2}}, 1e-6},
        {"1 2 3 infinity", {{1, 2}}, 1e-6},
        {"1 0x10 2 3", {{1, 0}}, 1e-6},
        {"-1.5e2 +2.5E-1 .5 5. 1e+1 -3e", {{-150, 0.25}, {0.5, 5}, {10, -3}}, 8},
        {"1e 2", {}, 1e-6},
        {"1-2 3+4", {{1, -2}, {3, 4}}, 6},
        {"- 1 2", {}, 1e-6},
        {"0 5 1 5 2 5", {{0, 5}, {1, 5}, {2, 5}}, 1e-6},
        {"0 0 1 0.000001", {{0, 0}, {1, 0.000001}}, 0.000001},
        {"0 0 1 0.0000005", {{0, 0}, {1, 0.0000005}}, 1e-6},
    };
    for (const auto& slucaj : slucajevi) {
        postaviTablice({});
        citajUzorakIz(slucaj.tekst);
        std::vector<std::pair<double, double>> procitane;
        for (const Tocka& tocka : uzorak) {
            procitane.emplace_back(tocka.apscisa, tocka.ordinata);
            EXPECT_EQ(tocka.greska, 0);
        }
        EXPECT_EQ(procitane, slucaj.tocke) << slucaj.tekst;
        // Amplituda is the spread of the ordinates: 3, -2 and 7 give 7 - (-2) = 9. With no points,
        // equal ordinates or a smaller spread such as 0.0000005 it is raised to 1e-6.
        EXPECT_DOUBLE_EQ(Amplituda, slucaj.amplituda) << slucaj.tekst;
    }
}

TEST(Ulaz, OnlyAReadErrorBeforeTheFirstByteMakesAFileUnreadable) {
    const struct {
        std::string tekst;
        bool greskaIza;
        bool citljiv;
        std::vector<std::pair<double, double>> tocke;
        std::vector<std::string> odabrani;
    } slucajevi[] = {
        {"", false, true, {}, {}},
        {"", true, false, {}, {}},
        {"0 1\n2 3 exp\n", false, true, {{0, 1}, {2, 3}}, {"exp"}},
        // Past the first byte a read error is the end of the file: what came before it counts.
        {"0 1\n2 3 exp\n", true, true, {{0, 1}, {2, 3}}, {"exp"}},
    };
    for (const auto& slucaj : slucajevi) {
        postaviTablice({});
        Izvor zaUzorak{slucaj.tekst, slucaj.greskaIza};
        std::FILE* datoteka = otvoriIzvor(zaUzorak);
        ASSERT_NE(datoteka, nullptr);
        EXPECT_EQ(citljivPocetak(datoteka), slucaj.citljiv) << slucaj.tekst << slucaj.greskaIza;
        if (slucaj.citljiv)
            citajUzorak(datoteka);
        std::fclose(datoteka);
        std::vector<std::pair<double, double>> procitane;
        for (const Tocka& tocka : uzorak)
            procitane.emplace_back(tocka.apscisa, tocka.ordinata);
        EXPECT_EQ(procitane, slucaj.tocke) << slucaj.tekst << slucaj.greskaIza;

        Izvor zaOperatore{slucaj.tekst, slucaj.greskaIza};
        datoteka = otvoriIzvor(zaOperatore);
        ASSERT_NE(datoteka, nullptr);
        if (citljivPocetak(datoteka))
            citajOperatore(datoteka);
        std::fclose(datoteka);
        EXPECT_EQ(nazivi(), slucaj.odabrani) << slucaj.tekst << slucaj.greskaIza;
    }
}

} // namespace
