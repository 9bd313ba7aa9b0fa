#pragma once

#include <cstddef>

// Works around a fault in the installed fparser: for some formulas Eval writes and reads one double
// past the evaluation stack that Parse allocated. While an object of this class lives, every block
// handed out by the global operator new gets `bytes` of extra room at its end, so keep one alive
// around Parse only:
//     { const ParseSlack slack; parser.Parse(text, "x", false); }
class ParseSlack {
  public:
    static constexpr std::size_t bytes = 256;

    ParseSlack();
    ~ParseSlack();
    ParseSlack(const ParseSlack&) = delete;
    ParseSlack& operator=(const ParseSlack&) = delete;
};
