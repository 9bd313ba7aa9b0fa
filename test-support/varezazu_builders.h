// What varezazu's unit tests and its benchmarks both set up: fresh tables with the chosen
// operators and a seeded generator, and the size of a tree.
#pragma once

#include "varezazu.h"

#include <cstdlib>
#include <string>
#include <vector>

// Empties every global table, refills the built-in ones, selects the named operators and seeds
// rand.
inline void postaviTablice(const std::vector<std::string>& nazivi, unsigned sjeme = 1) {
    sviOperatori.clear();
    operatori.clear();
    konstante.clear();
    uzorak.clear();
    MeduRezultati.clear();
    Amplituda = 0.0;
    napuniTablice();
    for (const std::string& naziv : nazivi)
        for (const VrstaCvora& vrsta : sviOperatori)
            if (vrsta.naziv == naziv)
                operatori.push_back(vrsta);
    std::srand(sjeme);
}

inline int brojCvorova(const Cvor* korijen) {
    int broj = 1;
    for (const auto& dijete : korijen->djeca)
        broj += brojCvorova(dijete.get());
    return broj;
}
