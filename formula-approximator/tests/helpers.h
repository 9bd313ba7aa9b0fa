// The unit tests' own set-up: hand-built trees, their height, and individuals that hold them.
#pragma once

#include "varezazu.h"
#include "varezazu_builders.h"

#include <algorithm>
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
