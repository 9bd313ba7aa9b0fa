// Shared set-up for the unit tests: fresh tables, hand-built trees and their shape.
#pragma once

#include "varezazu.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Empties every global table, refills the built-in ones and selects the named operators.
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

inline int brojCvorova(const Cvor* korijen) {
    int broj = 1;
    for (const auto& dijete : korijen->djeca)
        broj += brojCvorova(dijete.get());
    return broj;
}

// An individual that holds the given tree, evaluated against the current sample.
inline std::unique_ptr<Jedinka> jedinka(std::unique_ptr<Cvor> stablo) {
    auto nova = std::make_unique<Jedinka>();
    nova->stablo = std::move(stablo);
    nova->nadiDobrotu();
    return nova;
}
