// The unit tests' own set-up: hand-built trees, their height, individuals that hold them, and the
// values of rand that a fixture relies on.
#pragma once

#include "varezazu.h"
#include "varezazu_builders.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

inline const VrstaCvora* op(const std::string& naziv) {
    for (const VrstaCvora& vrsta : operatori)
        if (vrsta.naziv == naziv)
            return &vrsta;
    return nullptr;
}

inline const VrstaCvora* varijabla() {
    return &konstante.front();
}

template <typename... Djeca> std::unique_ptr<Cvor> cvor(const VrstaCvora* vrsta, Djeca... djeca) {
    auto novi = std::make_unique<Cvor>();
    novi->vrsta = vrsta;
    (novi->djeca.push_back(std::move(djeca)), ...);
    return novi;
}

inline std::unique_ptr<Cvor> x() {
    return cvor(varijabla());
}

inline std::unique_ptr<Cvor> broj(double vrijednost) {
    return cvor(dodajKonstantu(vrijednost));
}

inline int visina(const Cvor* korijen) {
    int najvisa = 0;
    for (const auto& dijete : korijen->djeca)
        najvisa = std::max(najvisa, 1 + visina(dijete.get()));
    return najvisa;
}

// An individual that holds the given tree, evaluated against the current sample.
inline std::unique_ptr<Jedinka> jedinka(std::unique_ptr<Cvor> stablo) {
    auto nova = std::make_unique<Jedinka>();
    nova->stablo = std::move(stablo);
    nova->nadiDobrotu();
    return nova;
}

// The text that a run last placed at the given column and row of its raw output, up to `kraj` (the
// line end, or the escape that moves the cursor on); empty when it placed none there.
inline std::string zadnjiTekstNa(const std::string& izlaz, int stupac, int red, char kraj) {
    const std::string oznaka = "\x1b[" + std::to_string(red) + ";" + std::to_string(stupac) + "H";
    const std::size_t pocetak = izlaz.rfind(oznaka);
    if (pocetak == std::string::npos)
        return "";
    const std::size_t od = pocetak + oznaka.size();
    return izlaz.substr(od, izlaz.find(kraj, od) - od);
}

// A fixture chosen for what rand gives after a seed fails with this when the C library is not
// glibc, whose sequence it was chosen from, instead of failing in the code under test.
constexpr const char* glibcRand = "the fixture assumes the rand sequence of glibc";

// Seeds rand and draws its first `preskoceno` values, so that the next one is the one after them.
inline void postaviRand(unsigned sjeme, int preskoceno) {
    std::srand(sjeme);
    for (int i = 0; i < preskoceno; ++i)
        std::rand();
}

// The `broj` values that rand gives after `sjeme` once its first `preskoceno` values are drawn.
inline std::vector<int> randNakon(unsigned sjeme, int preskoceno, int broj = 1) {
    postaviRand(sjeme, preskoceno);
    std::vector<int> vrijednosti;
    for (int i = 0; i < broj; ++i)
        vrijednosti.push_back(std::rand());
    return vrijednosti;
}
