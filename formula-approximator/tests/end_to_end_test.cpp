#include "e2e.h"
#include "helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string program = VAREZAZU_BINARY;

// A clock stopped at an instant whose second, as a seed of glibc's rand, makes the sample below
// converge within a few seconds. The instant is read in UTC wherever the tests run.
const std::string brziSat = "TZ=UTC0 " + e2e::frozenClock("2026-01-01 12:00:40");
constexpr unsigned brzoSjeme = 1767268840;
const std::vector<int> prviRandBrzogSjemena = {1316087959};

const std::string operatoriKvadrata = "+ * / ^\n";

// y = x*x + 1 at 20 points.
std::string uzorakKvadrata() {
    std::string tekst;
    for (int i = 0; i < 20; ++i) {
        const double x = -2.0 + 0.2 * i;
        char red[64];
        // Two and four decimals lose nothing here: x has one decimal and its square two, so the
        // second point is written as "-1.80 4.2400".
        std::snprintf(red, sizeof red, "%.2f %.4f\n", x, x * x + 1.0);
        tekst += red;
    }
    return tekst;
}

// The formula that the final output placed on row 16, taken from the raw output.
std::string formulaSaZaslona(const std::string& izlaz) {
    return zadnjiTekstNa(izlaz, 1, 16, '\n');
}

std::string uGnuplot(std::string formula) {
    // Searching on from i + 2 skips the two asterisks just written: in "(x)^(2)" the sign at 3 is
    // replaced and the search resumes at 5.
    for (std::size_t i = formula.find('^'); i != std::string::npos; i = formula.find('^', i + 2))
        formula.replace(i, 1, "**");
    return formula;
}

// One entry of the script: the formula in gnuplot's notation, and the fitness as rounded to the
// six decimals printed there.
struct Unos {
    std::string formula;
    double dobrota;
};

// The format must consume exactly one double; a text longer than 127 characters is cut.
std::string formatiraj(const char* format, double vrijednost) {
    char tekst[128];
    std::snprintf(tekst, sizeof tekst, format, vrijednost);
    return tekst;
}

// Checks the three lines per entry and their numbering; returns the entries.
std::vector<Unos> procitajZaGnuplot(const std::string& tekst) {
    const std::vector<std::string> linije = e2e::lines(tekst);
    EXPECT_EQ(linije.size() % 3, 0u);
    const std::size_t k = linije.size() / 3;
    const std::string plot = "plot \"uzorak\", ";
    std::vector<Unos> unosi;
    // An incomplete group at the end is left out, since the check of the remainder has already
    // reported it.
    for (std::size_t i = 0; i + 2 < linije.size(); i += 3) {
        EXPECT_EQ(linije[i].rfind(plot, 0), 0u) << linije[i];
        // The min keeps substr from throwing on a line shorter than the prefix, so a malformed
        // script fails the checks and the test goes on.
        const std::string formula = linije[i].substr(std::min(plot.size(), linije[i].size()));
        EXPECT_FALSE(formula.empty());
        double dobrota = -1;
        // The two numbers are read but not stored. The expected line is then rebuilt from the
        // fitness and the entry's own position, such as "2/5" for the second of five, which checks
        // numbering, spacing and decimals together. If the line does not parse, the fitness stays
        // -1 and the comparison fails.
        std::sscanf(linije[i + 1].c_str(), "pause -1 \" medurezultat %*d/%*d dobrota = %lf",
                    &dobrota);
        const std::string pauza = "pause -1 \" medurezultat " + std::to_string(i / 3 + 1) + "/" +
                                  std::to_string(k) + " dobrota = " + formatiraj("%lf", dobrota) +
                                  " \" ";
        EXPECT_EQ(linije[i + 1], pauza);
        EXPECT_EQ(linije[i + 2], "");
        unosi.push_back({formula, dobrota});
    }
    return unosi;
}

void ocekujPadDobrote(const std::vector<Unos>& unosi) {
    for (std::size_t i = 1; i < unosi.size(); ++i)
        EXPECT_LT(unosi[i].dobrota, 0.99 * unosi[i - 1].dobrota + 1e-6) << i;
}

bool zavrsava(const std::string& tekst, const std::string& kraj) {
    return tekst.size() >= kraj.size() &&
           tekst.compare(tekst.size() - kraj.size(), kraj.size(), kraj) == 0;
}

// The last characters of a run's output, for a message.
std::string rep(const std::string& izlaz) {
    return izlaz.substr(izlaz.size() - std::min<std::size_t>(200, izlaz.size()));
}

std::string razmaci(std::size_t broj) {
    return std::string(broj, ' ');
}

TEST(Pokretanje, MissingUnreadableOrEmptyInputEndsBehindTheTitle) {
    // What the shell command of a case makes cannot be read: a directory opens but gives no byte,
    // and the process's own memory fails to read at address 0.
    const struct {
        std::string operatori;
        std::string uzorak;
        std::string priprema;
        std::string poruka;
    } slucajevi[] = {
        {"", "", "", "Ne postoji datoteka operatori!"},
        {"sin\n", "", "", "Ne postoji datoteka uzorak!"},
        {"SIN log tan **\n", "0 1\n", "", "Datoteka operatori ne navodi nijedan operator!"},
        {"\n", "", "", "Datoteka operatori ne navodi nijedan operator!"},
        {"", "0 1\n", "mkdir operatori", "Ne postoji datoteka operatori!"},
        {"", "", "mkdir operatori uzorak", "Ne postoji datoteka operatori!"},
        {"", "0 1\n", "ln -s /proc/self/mem operatori", "Ne postoji datoteka operatori!"},
        {"sin\n", "", "mkdir uzorak", "Ne postoji datoteka uzorak!"},
        {"sin\n", "", "ln -s /proc/self/mem uzorak", "Ne postoji datoteka uzorak!"},
    };
    for (const auto& slucaj : slucajevi) {
        e2e::TempDir mapa;
        if (!slucaj.operatori.empty())
            mapa.write("operatori", slucaj.operatori);
        if (!slucaj.uzorak.empty())
            mapa.write("uzorak", slucaj.uzorak);
        if (!slucaj.priprema.empty()) {
            ASSERT_EQ(e2e::run(slucaj.priprema, mapa.path()).status, 0) << slucaj.priprema;
        }
        const auto prije = mapa.files();
        e2e::Terminal terminal(program, mapa.path(), 120, 25);
        ASSERT_EQ(terminal.wait(), 1) << slucaj.priprema << ": " << slucaj.poruka;
        const auto zaslon = terminal.screen();
        ASSERT_GE(zaslon.size(), 5u);
        EXPECT_EQ(zaslon[0], razmaci(19) + "Program za aproksimaciju funkcija");
        EXPECT_EQ(zaslon[1], "");
        EXPECT_EQ(zaslon[2], razmaci(19) + "Autor: Tamrel");
        EXPECT_EQ(zaslon[3], razmaci(19) + "Mentor: Osveno, dr. sc." + slucaj.poruka)
            << slucaj.priprema;
        for (std::size_t red = 4; red < zaslon.size(); ++red)
            EXPECT_EQ(zaslon[red], "") << red + 1;
        EXPECT_EQ(mapa.files(), prije) << slucaj.priprema;
    }
}

class Kvadrat : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(e2e::run(brziSat + "date +%s", mapa.path()).out, std::to_string(brzoSjeme) + "\n")
            << "the stopped clock does not give the second the fixture was chosen for";
        ASSERT_EQ(randNakon(brzoSjeme, 0), prviRandBrzogSjemena) << glibcRand;
        mapa.write("operatori", operatoriKvadrata);
        mapa.write("uzorak", uzorakKvadrata());
    }
    e2e::TempDir mapa;
};

TEST_F(Kvadrat, RunShowsProgressAndWritesTheScript) {
    e2e::Terminal terminal(brziSat + program, mapa.path(), 200, 30);
    ASSERT_EQ(terminal.wait(), 0);
    const auto zaslon = terminal.screen();
    const std::string skripta = mapa.read("ZaGnuplot");
    const auto unosi = procitajZaGnuplot(skripta);
    ASSERT_FALSE(unosi.empty());
    ocekujPadDobrote(unosi);
    ASSERT_GE(zaslon.size(), 17u);

    EXPECT_EQ(zaslon[9], "Trazim... (za prijevremeni prekid pritisnite Ctrl+Break)");
    const std::string oznake[] = {
        "Dobrota:", "Prosjecno odstupanje:", "Prosjecno relativno odstupanje:"};
    double brojevi[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& red = zaslon[10 + i];
        ASSERT_GE(red.size(), 46u) << red;
        EXPECT_EQ(red.substr(0, 31), oznake[i] + razmaci(31 - oznake[i].size()));
        brojevi[i] = std::stod(red.substr(31, 15));
        EXPECT_EQ(red.substr(31, 15), formatiraj("%15.5lf", brojevi[i])) << red;
    }
    EXPECT_EQ(zaslon[10].size(), 46u);
    EXPECT_EQ(zaslon[11].size(), 46u);
    EXPECT_EQ(zaslon[12], zaslon[12].substr(0, 46) + "%");
    // The last improvement's fitness, its root-mean-square deviation and that relative to the
    // range of y, which is 3 for this sample.
    EXPECT_NEAR(brojevi[0], unosi.back().dobrota, 1e-5);
    EXPECT_NEAR(brojevi[1], std::sqrt(unosi.back().dobrota / 20.0), 1e-5);
    EXPECT_NEAR(brojevi[2], std::sqrt(unosi.back().dobrota / 20.0) / 3.0 * 100.0, 1e-4);

    EXPECT_EQ(zaslon[13], "");
    EXPECT_EQ(zaslon[14], "Gotovo! Najbolja nadena funkcija:");
    ASSERT_LT(unosi.back().formula.size(), 200u);
    EXPECT_EQ(uGnuplot(zaslon[15]), unosi.back().formula);
    EXPECT_EQ(e2e::gnuplotErrors(mapa.path(), "ZaGnuplot"), "");

    // The same start time and the same files repeat the run exactly.
    e2e::TempDir druga;
    druga.write("operatori", operatoriKvadrata);
    druga.write("uzorak", uzorakKvadrata());
    const auto ponovo = e2e::run(brziSat + program, druga.path());
    EXPECT_EQ(ponovo.status, 0);
    EXPECT_EQ(druga.read("ZaGnuplot"), skripta);
    EXPECT_EQ(formulaSaZaslona(ponovo.out), zaslon[15]);
}

TEST_F(Kvadrat, UnwritableScriptIsReportedAfterTheFormula) {
    const struct {
        const char* opis;
        std::string priprema;
    } slucajevi[] = {
        {"a directory of that name", "mkdir ZaGnuplot"},
        {"a device that takes no bytes", "ln -s /dev/full ZaGnuplot"},
    };
    for (const auto& slucaj : slucajevi) {
        e2e::TempDir druga;
        druga.write("operatori", operatoriKvadrata);
        druga.write("uzorak", uzorakKvadrata());
        ASSERT_EQ(e2e::run(slucaj.priprema, druga.path()).status, 0);
        const auto rezultat = e2e::run(brziSat + program, druga.path());
        EXPECT_EQ(rezultat.status, 1) << slucaj.opis;
        const std::string formula = formulaSaZaslona(rezultat.out);
        EXPECT_FALSE(formula.empty());
        const std::string kraj = formula + "\nNe mogu zapisati datoteku ZaGnuplot!\n";
        ASSERT_GE(rezultat.out.size(), kraj.size());
        EXPECT_EQ(rezultat.out.substr(rezultat.out.size() - kraj.size()), kraj) << slucaj.opis;
    }
}

TEST(Prazno, EmptySampleEndsAtOnceWithAnEmptyScript) {
    e2e::TempDir mapa;
    mapa.write("operatori", "+ sin\n");
    mapa.write("uzorak", "nan 1 2\n");
    // An old script is put there first, to show that the run empties it and does not merely leave
    // it alone.
    mapa.write("ZaGnuplot", "plot \"uzorak\", x\npause -1 \"old\"\n\n");
    const auto rezultat = e2e::run(program, mapa.path());
    EXPECT_EQ(rezultat.status, 0);
    EXPECT_EQ(rezultat.out.find("Trazim"), std::string::npos);
    EXPECT_FALSE(formulaSaZaslona(rezultat.out).empty());
    EXPECT_EQ(mapa.read("ZaGnuplot"), "");
}

// The bounds within which each input file must end: 1 MiB of operators, 8 MiB of sample.
constexpr std::size_t GranicaOperatora = std::size_t{1} << 20;
constexpr std::size_t GranicaUzorka = std::size_t{8} << 20;

const std::string kraj = "Mentor: Osveno, dr. sc.";

// An "operatori" of exactly its bound, every operator a "+".
std::string operatoriDoGranice() {
    std::string tekst;
    for (std::size_t i = 0; i < GranicaOperatora / 2; ++i)
        tekst += "+ ";
    return tekst;
}

TEST(Granice, InputIsReadAsFarAsItGoesAndWithinItsBound) {
    // Each file is a text, a link (a name starting with /) or, for a writer, a FIFO it feeds.
    struct Slucaj {
        const char* opis;
        std::string operatori;
        std::string uzorak;
        std::string pisacUzorka;
        std::string poruka; // empty where the run must end normally
    };
    const std::string dvaOperatora = "+ sin\n";
    const std::string prevelikiOperatori = "Datoteka operatori je prevelika!\n";
    const std::string prevelikUzorak = "Datoteka uzorak je prevelika!\n";
    const Slucaj slucajevi[] = {
        {"operators to the bound", operatoriDoGranice(), "", "", ""},
        {"operators one byte past it", operatoriDoGranice() + "+", "", "", prevelikiOperatori},
        {"operators without end", "/dev/zero", "", "", prevelikiOperatori},
        {"blanks to the bound, then a word", dvaOperatora, std::string(GranicaUzorka, ' ') + "x",
         "", ""},
        {"blanks past it", dvaOperatora, std::string(GranicaUzorka + 1, ' ') + "x", "",
         prevelikUzorak},
        {"a number that ends at the bound", dvaOperatora, std::string(GranicaUzorka, '0') + "x", "",
         ""},
        {"a number with what is no exponent behind it", dvaOperatora,
         std::string(GranicaUzorka, '0') + "e+x", "", ""},
        {"a number whose exponent runs past the bound", dvaOperatora,
         std::string(GranicaUzorka, '0') + "e5", "", prevelikUzorak},
        {"a number one digit past it", dvaOperatora, std::string(GranicaUzorka + 1, '0') + "x", "",
         prevelikUzorak},
        // A NUL byte is no number, so the sample ends before it.
        {"a sample that never ends in numbers", dvaOperatora, "/dev/zero", "", ""},
        {"pairs without end", dvaOperatora, "", "yes '0.5 1.5'", prevelikUzorak},
        {"a word, then pairs without end", dvaOperatora, "", "echo x; yes '0.5 1.5'", ""},
    };
    for (const Slucaj& slucaj : slucajevi) {
        SCOPED_TRACE(slucaj.opis);
        e2e::TempDir mapa;
        for (const auto& [ime, tekst] :
             {std::pair{"operatori", slucaj.operatori}, std::pair{"uzorak", slucaj.uzorak}}) {
            if (tekst.rfind('/', 0) == 0)
                std::filesystem::create_symlink(tekst, mapa.path() / ime);
            else if (slucaj.pisacUzorka.empty() || ime != std::string("uzorak"))
                mapa.write(ime, tekst);
        }
        const auto rezultat = slucaj.pisacUzorka.empty()
                                  ? e2e::run(program, mapa.path())
                                  : e2e::runFedBy(mapa, "uzorak", slucaj.pisacUzorka, program);
        EXPECT_EQ(rezultat.err, "");
        if (slucaj.poruka.empty()) {
            EXPECT_EQ(rezultat.status, 0);
            EXPECT_EQ(mapa.read("ZaGnuplot"), "");
        } else {
            EXPECT_EQ(rezultat.status, 1);
            EXPECT_TRUE(zavrsava(rezultat.out, kraj + slucaj.poruka)) << rep(rezultat.out);
            EXPECT_FALSE(mapa.exists("ZaGnuplot"));
        }
    }
}

TEST(Memorija, RunningOutEndsWithOneLine) {
    // Address space in KiB in the plain build, where the program has about 8 MiB without its
    // input; the largest allocation in MiB in the sanitizer build, whose runtime cannot start
    // under an address-space limit and which cannot tell reading from evaluating.
    struct Slucaj {
        const char* opis;
        std::string operatori;
        std::size_t tocaka;
        int prostor;
        int najvecaAlokacija; // 0: the case needs the address-space limit
    };
    // A million points take 24 MiB, 36 MiB while they are read, and 24 MiB more while a
    // formula is evaluated at each of them.
    const Slucaj slucajevi[] = {
        {"operators that cannot be held", operatoriDoGranice(), 1, 25000, 16},
        {"a sample that cannot be held", "+ sin\n", std::size_t{1} << 20, 25000, 16},
        {"a sample held but not evaluated", "+ sin\n", std::size_t{1} << 20, 49000, 0},
    };
    for (const Slucaj& slucaj : slucajevi) {
        SCOPED_TRACE(slucaj.opis);
#ifdef __SANITIZE_ADDRESS__
        if (slucaj.najvecaAlokacija == 0)
            continue;
        const std::string ogranicenje =
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1:"
            "max_allocation_size_mb=" +
            std::to_string(slucaj.najvecaAlokacija) + "\" ";
#else
        const std::string ogranicenje = "ulimit -v " + std::to_string(slucaj.prostor) + " && ";
#endif
        e2e::TempDir mapa;
        mapa.write("operatori", slucaj.operatori);
        std::string tocke;
        for (std::size_t i = 0; i < slucaj.tocaka; ++i)
            tocke += "0 0\n";
        mapa.write("uzorak", tocke);
        const auto rezultat = e2e::run(ogranicenje + program, mapa.path());
        EXPECT_EQ(rezultat.status, 1);
        EXPECT_TRUE(zavrsava(rezultat.out, kraj + "Nema dovoljno memorije!\n"))
            << rep(rezultat.out);
#ifndef __SANITIZE_ADDRESS__
        // The sanitizer warns of the allocation it refused.
        EXPECT_EQ(rezultat.err, "");
#endif
        EXPECT_FALSE(mapa.exists("ZaGnuplot"));
    }
}

TEST(Prekid, CtrlCEndsWithTheLatestResult) {
    e2e::TempDir mapa;
    // Only one-operand operators keep every formula short. From this instant the first
    // improvement comes within half a second and the whole run takes 200 times as long, so the
    // keys arrive in the middle of it however slow the machine.
    mapa.write("operatori", "sin cos exp ln\n");
    std::string tocke;
    for (int i = 0; i < 100000; ++i) {
        const double x = -5.0 + i / 10000.0;
        tocke += formatiraj("%f ", x) + formatiraj("%f\n", 0.1 * x * x - 3.0);
    }
    mapa.write("uzorak", tocke);
    e2e::Terminal terminal(e2e::frozenClock() + program, mapa.path(), 120, 30);
    ASSERT_TRUE(terminal.waitFor("Dobrota:"));
    terminal.sendKeys("C-c");
    ASSERT_EQ(terminal.wait(), 1);
    const auto zaslon = terminal.screen();
    const auto unosi = procitajZaGnuplot(mapa.read("ZaGnuplot"));
    ASSERT_FALSE(unosi.empty());
    ocekujPadDobrote(unosi);
    ASSERT_GE(zaslon.size(), 16u);
    EXPECT_EQ(zaslon[14], "Gotovo! Najbolja nadena funkcija:");
    EXPECT_EQ(zaslon[15], unosi.back().formula);
    EXPECT_NEAR(std::stod(zaslon[10].substr(31)), unosi.back().dobrota, 1e-5);
}

} // namespace

namespace {

TEST(Prekid, EarlyCtrlCShowsOneNewFormulaAndAnEmptyScript) {
    // The run waits for its sample at a FIFO behind the title until the terminal has echoed the
    // keys, so that their interrupt is pending before the first search begins. One-operand
    // operators keep the formula on one row. Whether "ZaGnuplot" can be written or not, the
    // interrupt ends with status 1.
    for (const bool zapisiva : {true, false}) {
        SCOPED_TRACE(zapisiva ? "a script that can be written" : "a script that cannot");
        e2e::TempDir mapa;
        mapa.write("operatori", "sin cos\n");
        ASSERT_EQ(e2e::run("mkfifo uzorak", mapa.path()).status, 0);
        if (!zapisiva) {
            ASSERT_EQ(e2e::run("mkdir ZaGnuplot", mapa.path()).status, 0);
        }
        e2e::Terminal terminal(program, mapa.path(), 120, 30);
        ASSERT_TRUE(terminal.waitFor("Mentor:"));
        terminal.sendKeys("C-c");
        terminal.sendKeys("C-c");
        terminal.sendKeys("C-c");
        ASSERT_TRUE(terminal.waitFor("^C^C^C"));
        mapa.write("uzorak", "0 1\n1 3\n2 2\n");
        ASSERT_EQ(terminal.wait(), 1);
        const auto zaslon = terminal.screen();
        ASSERT_GE(zaslon.size(), 17u);
        for (std::size_t red = 9; red < 13; ++red)
            EXPECT_EQ(zaslon[red], "") << red + 1;
        EXPECT_EQ(zaslon[14], "Gotovo! Najbolja nadena funkcija:");
        EXPECT_FALSE(zaslon[15].empty());
        int gotovo = 0;
        for (const std::string& red : zaslon)
            gotovo += red.find("Gotovo!") != std::string::npos;
        EXPECT_EQ(gotovo, 1);
        if (zapisiva) {
            EXPECT_EQ(zaslon[16], "");
            EXPECT_TRUE(mapa.exists("ZaGnuplot"));
            EXPECT_EQ(mapa.read("ZaGnuplot"), "");
        } else {
            // Unwritten, the script is reported below the formula, as at a normal end.
            EXPECT_EQ(zaslon[16], "Ne mogu zapisati datoteku ZaGnuplot!");
        }
    }
}

} // namespace
