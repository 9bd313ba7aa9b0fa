// Parses and evaluates every formula on a fresh heap, slackRepeats times or as often as the
// argument says (once is enough for valgrind).
#include "parse_slack_cases.h"

#include <string>

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::stoi(argv[1]) : slackRepeats;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (const SlackCase& slackCase : slackCases) {
            parseAndEvaluate(slackCase.formula, slackPoints);
        }
    }
}
