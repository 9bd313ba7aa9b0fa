#pragma once

#include "parse_slack.h"

#include <fparser.hh>

#include <cmath>
#include <string>
#include <vector>

// Formulas for which the installed fparser sizes its evaluation stack one double short, each with
// its value computed without the parser.
struct SlackCase {
    std::string formula;
    double (*reference)(double);
};

inline const std::vector<SlackCase> slackCases = {
    {"(((x)^(x))^(2.000000))+(((x)^(x))^(2.000000))",
     [](double x) { return 2 * std::pow(std::pow(x, x), 2.0); }},
    {"log(((x)^(x))^(exp(-92.145212)))",
     [](double x) { return std::log(std::pow(std::pow(x, x), std::exp(-92.145212))); }},
    {"(((x)^(x))^(-2.000000))*(x)", [](double x) { return std::pow(std::pow(x, x), -2.0) * x; }},
    {"(sin(((x)^(x))^(2.000000)))/(cos((((x)^(x))^(3.000000))^(2.000000)))",
     [](double x) {
         return std::sin(std::pow(std::pow(x, x), 2.0)) /
                std::cos(std::pow(std::pow(std::pow(x, x), 3.0), 2.0));
     }},
};

inline const std::vector<double> slackPoints = {0.25, 0.5, 1.0, 1.25, 1.5, 2.0};

// Enough repetitions for the stray double to break the heap whatever the layout.
constexpr int slackRepeats = 3000;

// Parses once with the guard around Parse, as the program does, then evaluates at each point.
inline std::vector<double> parseAndEvaluate(const std::string& formula,
                                            const std::vector<double>& points) {
    FunctionParser parser;
    {
        const ParseSlack slack;
        parser.Parse(formula, "x", false);
    }
    std::vector<double> values;
    for (double x : points) {
        values.push_back(parser.Eval(&x));
        parser.EvalError();
    }
    return values;
}
