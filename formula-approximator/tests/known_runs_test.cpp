// Whole runs of the real program from fixed clock instants, compared with what the same inputs and
// instant gave when they were recorded: the screen and "ZaGnuplot" byte for byte, through digests,
// and the last progress lines digit for digit. None of the samples is fitted nearly perfectly, so
// every digit of those lines counts; any change to the search, its draws or what a run writes
// shows here.
#include "e2e.h"
#include "helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string program = VAREZAZU_BINARY;

// y = x sin x + 1 at x = 0, 0.3, ..., 6.
const std::string xSinX = "0.00 1.00000\n0.30 1.08866\n0.60 1.33879\n0.90 1.70499\n1.20 2.11845\n"
                          "1.50 2.49624\n1.80 2.75293\n2.10 2.81274\n2.40 2.62111\n2.70 2.15393\n"
                          "3.00 1.42336\n3.30 0.47944\n3.60 -0.59307\n3.90 -1.68229\n"
                          "4.20 -2.66062\n4.50 -3.39889\n4.80 -3.78159\n5.10 -3.72165\n"
                          "5.40 -3.17293\n5.70 -2.13891\n6.00 -0.67649\n";
// y = |x| at x = -3, -2.5, ..., 3.
const std::string apsolutno =
    "-3.0 3.0\n-2.5 2.5\n-2.0 2.0\n-1.5 1.5\n-1.0 1.0\n-0.5 0.5\n0.0 0.0\n"
    "0.5 0.5\n1.0 1.0\n1.5 1.5\n2.0 2.0\n2.5 2.5\n3.0 3.0\n";

struct ZnaniRad {
    std::string operatori;
    std::string uzorak;
    std::string trenutak;
    std::size_t poboljsanja;
    std::vector<std::string> napredak; // the numbers of rows 11 to 13 as last drawn
    std::uint64_t zaslon;
    std::uint64_t zaGnuplot;
};

// Four operator sets over two samples: arithmetic alone, powers with a sine (whose "^" the script
// writes "**"), one-operand functions alone, and products and quotients with a cosine. The first
// and the last improve in their tenth search too.
const ZnaniRad znaniRadovi[] = {
    {"+ - * /\n",
     xSinX,
     "2026-06-01 08:00:00",
     83,
     {"        4.53560", "        0.46474", "        7.04753%"},
     0x4b13b0bcfdcb927c,
     0xfb12e410cd204335},
    {"+ - ^ sin\n",
     apsolutno,
     "2027-07-07 07:07:07",
     90,
     {"        0.08810", "        0.08232", "        2.74407%"},
     0x69f9e62e6c20e514,
     0x56429f9e9f19569d},
    {"sin cos exp ln\n",
     apsolutno,
     "2026-03-14 09:26:53",
     6,
     {"        0.73519", "        0.23781", "        7.92694%"},
     0x8fb5135033d8fecb,
     0xbd0a6df90a9333c3},
    {"* / cos\n",
     apsolutno,
     "2027-07-07 07:07:07",
     16,
     {"        0.34129", "        0.16203", "        5.40090%"},
     0xd8e4f08e44c16e0f,
     0x4644b03098a9a2bb},
};

std::string heksadekadski(std::uint64_t broj) {
    std::ostringstream tekst;
    tekst << "0x" << std::hex << broj;
    return tekst.str();
}

TEST(ZnaniRadovi, WriteTheScreenAndTheScriptRecordedForThem) {
    for (const ZnaniRad& rad : znaniRadovi) {
        SCOPED_TRACE(rad.operatori + "at " + rad.trenutak);
        e2e::TempDir mapa;
        mapa.write("operatori", rad.operatori);
        mapa.write("uzorak", rad.uzorak);
        const e2e::Result rezultat =
            e2e::run(e2e::frozenClock(rad.trenutak) + program, mapa.path());
        ASSERT_EQ(rezultat.status, 0) << rezultat.err;
        const std::string skripta = mapa.read("ZaGnuplot");
        std::size_t poboljsanja = 0;
        for (const std::string& linija : e2e::lines(skripta))
            poboljsanja += linija.rfind("pause", 0) == 0;
        EXPECT_EQ(poboljsanja, rad.poboljsanja);
        std::vector<std::string> napredak;
        for (int red = 11; red <= 13; ++red)
            napredak.push_back(zadnjiTekstNa(rezultat.out, 32, red, '\x1b'));
        EXPECT_EQ(napredak, rad.napredak);
        EXPECT_EQ(heksadekadski(e2e::digest(rezultat.out)), heksadekadski(rad.zaslon))
            << "the screen";
        EXPECT_EQ(heksadekadski(e2e::digest(skripta)), heksadekadski(rad.zaGnuplot)) << "ZaGnuplot";
        EXPECT_EQ(e2e::gnuplotErrors(mapa.path(), "ZaGnuplot"), "");
    }
}

} // namespace
