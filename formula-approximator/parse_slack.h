#pragma once

// While an object of this class lives, blocks handed out by the global operator new get extra room.
class ParseSlack {
  public:
    ParseSlack();
    ~ParseSlack();
    ParseSlack(const ParseSlack&) = delete;
    ParseSlack& operator=(const ParseSlack&) = delete;
};
