#include "Sorvanta.h"

#include "Console.h"
#include "Population.h"
#include "Unit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

constexpr const char* programName = "Sorvanta";
constexpr const char* nodesFile = "nodes.in";
constexpr const char* parametersFile = "parameters.in";
constexpr const char* pointsFile = "points.in";
constexpr const char* reportFileName = "report.out";
constexpr const char* plottingFileName = "plotting.out";

// Each input file is read in parts of readPartSize bytes, and its items must end within its first
// maximalInputMebibytes MiB; practical files are a few kilobytes.
constexpr std::size_t readPartSize = 64 * 1024;
constexpr std::size_t maximalInputMebibytes = 16;
constexpr std::size_t maximalInputSize = maximalInputMebibytes * 1024 * 1024;

static_assert(RAND_MAX == 2147483647, "the random draws assume rand's largest value 2147483647");
constexpr double largestRandom = 2147483647.0;

constexpr int unitsOnScreen = 2;
constexpr const char* bannerTexts[] = {
    "Harlova",
    "Veskaro\n",
    "PROJEKT\n",
    "Evolucijski algoritmi",
    "Demonstracija rada evolucijskih algoritama: Genetsko programiranje",
    "Aproksimacijski problem\n",
    "student: Pelidra (5190283746)",
    "voditelj: doc. dr. sc. Osveno\n",
    "Sorvanta v1.2 (sijecanj 2008.)\n\n",
};

struct CatalogueRow {
    const char* name;
    NodeKind nodeKind;
    int arity;
    bool operand;
};

constexpr CatalogueRow nodeCatalogue[] = {
    {"const", constantKind, 0, true},   {"var", variableKind, 0, true},
    {"++", unaryPlusKind, 1, false},    {"--", negationKind, 1, false},
    {"abs", absoluteKind, 1, false},    {"+", sumKind, 2, false},
    {"-", differenceKind, 2, false},    {"*", productKind, 2, false},
    {"/", quotientKind, 2, false},      {"pow", powerKind, 2, false},
    {"sin", sineKind, 1, false},        {"cos", cosineKind, 1, false},
    {"exp", exponentialKind, 1, false},
};

// The whitespace-separated items of an input file, read the way formatted input reads them: an
// integer or a number takes as much of the text as forms one, a word runs to the next blank. The
// file is read only as far as its items go, and those must end within its first maximalInputSize
// bytes, so that a file without end (a device, a pipe that keeps writing) is refused.
class InputText {
  public:
    enum class Outcome { read, missing, outOfRange };

    explicit InputText(const char* name) : name_(name), file_(std::fopen(name, "r")) {
        if (file_ == nullptr)
            failWith(name, std::string("cannot be opened: ") + std::strerror(errno));
    }
    ~InputText() { std::fclose(file_); }
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;

    Outcome readInt(int& value) {
        if (!nextItem())
            return Outcome::missing;
        const char* start = text_.c_str() + position_;
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(start, &end, 10);
        if (end == start)
            return Outcome::missing;
        position_ += static_cast<std::size_t>(end - start);
        if (errno == ERANGE || number < INT_MIN || number > INT_MAX)
            return Outcome::outOfRange;
        value = static_cast<int>(number);
        return Outcome::read;
    }

    bool readDouble(double& value) {
        if (!nextItem())
            return false;
        const char* start = text_.c_str() + position_;
        char* end = nullptr;
        const double number = std::strtod(start, &end);
        if (end == start)
            return false;
        position_ += static_cast<std::size_t>(end - start);
        value = number;
        return true;
    }

    bool readWord(std::string& word) {
        if (!nextItem())
            return false;
        const std::size_t start = position_;
        while (position_ < text_.size() && !isBlank(text_[position_]))
            ++position_;
        word = text_.substr(start, position_ - start);
        return true;
    }

  private:
    static bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

    // Skips the blanks in front of the next item and brings that item whole into text_, followed
    // by a blank or by the end of the file; false when the file ends first.
    bool nextItem() {
        while (position_ == text_.size() || isBlank(text_[position_])) {
            if (position_ == text_.size()) {
                text_.clear();
                position_ = 0;
                if (!readMore())
                    return false;
            } else {
                ++position_;
            }
        }
        for (std::size_t end = position_;; ++end) {
            if (end == text_.size()) {
                text_.erase(0, position_);
                end -= position_;
                position_ = 0;
                if (!readMore())
                    return true;
            }
            if (isBlank(text_[end]))
                return true;
        }
    }

    // Appends the next part of the file to text_; false at its end. It reads at most one byte
    // past the first maximalInputSize, which tells whether an item ends at the limit; an item that
    // needs more than that does not end within it.
    bool readMore() {
        if (bytesRead_ > maximalInputSize)
            failWith(name_, "its items do not end within its first " +
                                std::to_string(maximalInputMebibytes) + " MiB");
        const std::size_t part = std::min(readPartSize, maximalInputSize + 1 - bytesRead_);
        const std::size_t kept = text_.size();
        text_.resize(kept + part);
        const std::size_t count = std::fread(&text_[kept], 1, part, file_);
        const int error = errno;
        text_.resize(kept + count);
        if (std::ferror(file_) != 0)
            failWith(name_, std::string("cannot be read: ") + std::strerror(error));
        bytesRead_ += count;
        return count > 0;
    }

    const char* name_;
    std::FILE* file_;
    std::string text_;
    std::size_t position_ = 0;
    std::size_t bytesRead_ = 0;
};

int readCount(InputText& text, const char* file, const std::string& what) {
    int count = 0;
    const InputText::Outcome outcome = text.readInt(count);
    if (outcome == InputText::Outcome::missing)
        failWith(file, "the count of " + what + " is missing or not an integer");
    if (outcome == InputText::Outcome::outOfRange)
        failWith(file, "the count of " + what + " is out of range");
    return count;
}

void readNames(InputText& text, const std::string& section, std::map<std::string, x>& catalogue,
               std::vector<x>& list) {
    const int count = readCount(text, nodesFile, section + " names");
    std::string name;
    for (int i = 0; i < count; ++i) {
        if (!text.readWord(name))
            failWith(nodesFile, "the file ends after " + std::to_string(i) + " of " +
                                    std::to_string(count) + " " + section + " names");
        list.push_back(catalogue[name]);
    }
}

void requireAtLeast(const char* name, int value, int least) {
    if (value < least)
        failWith(parametersFile, std::string(name) + " is " + std::to_string(value) +
                                     ", must be at least " + std::to_string(least));
}

std::string messageNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

int sizeOfPopulation;
int maximalDepthOfTree;
int numberOfIterations;
// performGP drops the oldest entry as soon as the history reaches this size, so 4 keeps at most
// three units; 0 or a negative value never matches and keeps them all.
int unitsToPlot;
int operandProbability;
int reproductionProbability;
int mutationProbability;

std::map<std::string, x> allOperands;
std::map<std::string, x> allOperators;
std::vector<x> availableOperands;
std::vector<x> availableOperators;
std::vector<Point> inputVector;
int sizeOfInputVector;
double minimalY;
double maximalY;
double peakToPeak;

// stdout is flushed first so that earlier screen output precedes the message. std::exit does not
// unwind the stack: destructors of the callers' local objects do not run.
void failWith(const std::string& file, const std::string& problem) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: %s\n", programName, file.c_str(), problem.c_str());
    std::exit(EXIT_FAILURE);
}

// The template's null children and 0.0 value are placeholders: newNode gives a node of positive
// arity its own array and a constant its drawn value.
void initializeAllNodes() {
    for (const CatalogueRow& row : nodeCatalogue) {
        const x entry{nullptr, row.nodeKind, row.arity, 0.0};
        (row.operand ? allOperands : allOperators)[row.name] = entry;
    }
}

void initializeAvailableNodes() {
    InputText text(nodesFile);
    readNames(text, "terminal", allOperands, availableOperands);
    readNames(text, "function", allOperators, availableOperators);
    if (availableOperands.empty())
        failWith(nodesFile, "no terminal names: every tree needs leaves");
}

void initializeParameters() {
    InputText text(parametersFile);
    const std::pair<const char*, int*> parameters[] = {
        {"sizeOfPopulation", &sizeOfPopulation},
        {"maximalDepthOfTree", &maximalDepthOfTree},
        {"numberOfIterations", &numberOfIterations},
        {"unitsToPlot", &unitsToPlot},
        {"operandProbability", &operandProbability},
        {"reproductionProbability", &reproductionProbability},
        {"mutationProbability", &mutationProbability},
    };
    // Reading stops at the first text that is no integer; the parameters from there on stay 0.
    for (const auto& [name, parameter] : parameters) {
        const InputText::Outcome outcome = text.readInt(*parameter);
        if (outcome == InputText::Outcome::outOfRange)
            failWith(parametersFile, std::string(name) + " is out of range");
        if (outcome == InputText::Outcome::missing)
            break;
    }
    requireAtLeast("sizeOfPopulation", sizeOfPopulation, 3);
    requireAtLeast("maximalDepthOfTree", maximalDepthOfTree, 0);
    if (maximalDepthOfTree > deepestTreeLimit)
        failWith(parametersFile, "maximalDepthOfTree is " + std::to_string(maximalDepthOfTree) +
                                     ", must be at most " + std::to_string(deepestTreeLimit));
    if (unitsToPlot == 1)
        failWith(parametersFile, "unitsToPlot is 1, must not be 1");
    if (mutationProbability < 0 || mutationProbability > 100)
        failWith(parametersFile, "mutationProbability is " + std::to_string(mutationProbability) +
                                     ", must be from 0 to 100");
    const bool innerNodesPossible = maximalDepthOfTree > 0 && operandProbability < 100;
    if (availableOperators.empty() && innerNodesPossible)
        failWith(nodesFile, "no function names, but parameters.in lets trees grow inner nodes");
}

void initializeInputVector() {
    InputText text(pointsFile);
    sizeOfInputVector = readCount(text, pointsFile, "points");
    if (sizeOfInputVector < 1)
        failWith(pointsFile, "the count of points is " + std::to_string(sizeOfInputVector) +
                                 ", must be at least 1");
    double xValue = 0.0;
    double yValue = 0.0;
    for (int i = 0; i < sizeOfInputVector; ++i) {
        if (!text.readDouble(xValue) || !text.readDouble(yValue))
            failWith(pointsFile, "point " + std::to_string(i + 1) + " of " +
                                     std::to_string(sizeOfInputVector) +
                                     " is missing or not a pair of numbers");
        if (isInvalid(xValue) || isInvalid(yValue))
            failWith(pointsFile, "point " + std::to_string(i + 1) + " is not finite");
        inputVector.emplace_back(xValue, yValue);
    }
    // The finite check has to come before the sort, because a NaN would break the ordering
    // std::sort relies on. Once sorted, the first and last points hold the extremes of y.
    std::sort(inputVector.begin(), inputVector.end(), sortByYCriteria);
    minimalY = inputVector[0].second;
    maximalY = inputVector[sizeOfInputVector - 1].second;
    peakToPeak = maximalY - minimalY;
    // evaluateUnit divides by this square and also charges it for a point without a finite error;
    // an infinite square would turn that into infinity over infinity, a NaN fitness. A range of 0
    // passes and is handled there.
    if (isInvalid(std::pow(peakToPeak, 2.0)))
        failWith(pointsFile, "the range of y, " + messageNumber(peakToPeak) +
                                 ", is too large: its square is not finite");
}

bool sortByYCriteria(const Point& first, const Point& second) {
    return first.second < second.second;
}

bool sortByFitnessCriteria(const Unit* first, const Unit* second) {
    return first->fitness > second->fitness;
}

int randomInt(int a, int b) {
    // The number of values from a to b in a type that holds it: from 0 to INT_MAX it is 2^31.
    const long long values = static_cast<long long>(b) - a + 1;
    return static_cast<int>(a + std::rand() % values);
}

int randomIndex(std::size_t count) {
    constexpr std::size_t valuesOfRand = std::size_t{RAND_MAX} + 1;
    return randomInt(0, static_cast<int>(std::min(count, valuesOfRand) - 1));
}

// Both ends can occur: between -1 and 3, a rand of 0 gives -1 and the largest rand gives -1 + 4 =
// 3.
double randomDouble(double a, double b) {
    const double difference = b - a;
    const double r = std::rand();
    return a + (r * difference) / largestRandom;
}

std::FILE* createOutput(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "w");
    if (file == nullptr)
        failWith(name, std::string("cannot be created: ") + std::strerror(errno));
    return file;
}

void closeOutput(std::FILE* file, const std::string& name) {
    // ferror remembers a write that failed earlier, while fclose reports a failure to flush what
    // is still buffered; both are needed, and the flag must be read while the stream is open.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed)
        failWith(name, "cannot be written");
}

void forPlotting(std::FILE* plottingFile, int entryIndex, int entryCount, const Unit* unit) {
    const std::string formula = unit->unitToString(ConstantText::real);
    std::fprintf(plottingFile, "plot \"plotSample.in\", \"evalSample[%d].out\", %s\n",
                 entryIndex + 1, formula.c_str());
    std::fprintf(plottingFile, "pause -1 \"[%d/%d]   fitness: %.6f\"\n\n", entryIndex + 1,
                 entryCount, unit->fitness);
}

void makeEvalSample(int entryNumber, const Unit* unit) {
    const std::string name = "evalSample[" + std::to_string(entryNumber) + "].out";
    std::FILE* file = createOutput(name);
    for (int i = 0; i < sizeOfInputVector; ++i) {
        const double xValue = inputVector[i].first;
        std::fprintf(file, "%f %f\n", xValue, Unit::evaluateTree(unit->root, xValue));
    }
    closeOutput(file, name);
}

void onScreen(const std::vector<std::unique_ptr<Unit>>& bestHistory) {
    clearScreen();
    for (const char* text : bannerTexts)
        std::puts(text);
    const int n = static_cast<int>(bestHistory.size());
    for (int i = std::max(0, n - unitsOnScreen); i < n; ++i)
        std::printf("%.6f\n%s\n\n", bestHistory[i]->fitness,
                    bestHistory[i]->unitToString().c_str());
    std::fflush(stdout);
}

namespace {

// Ends the run at the first block that the disk did not take whole: the report is cut back to
// `wholeBlocksEnd`, the end of its last whole block, so that it holds the first blocks of its run
// without a torn one or a gap. A device such as /dev/full cannot be cut, and took none of the
// block either.
[[noreturn]] void failReport(std::uintmax_t wholeBlocksEnd) {
    std::error_code ignored;
    std::filesystem::resize_file(reportFileName, wholeBlocksEnd, ignored);
    failWith(reportFileName, "cannot be written");
}

// Adds the generation's block to the report in one write, once it is complete: a run that is
// stopped keeps every block it finished, each whole, however long its formulas. `reportSize` is
// the end of the report's last whole block, and grows by each block written.
void reportGeneration(const Population& population, int generation, std::FILE* reportFile,
                      std::uintmax_t& reportSize) {
    char* block = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&block, &size);
    if (memory == nullptr)
        failWith("memory", "a report block cannot be allocated");
    population.report(memory, generation);
    const bool formed = std::ferror(memory) == 0;
    const bool complete = std::fclose(memory) == 0 && formed;
    const bool written = complete && std::fwrite(block, 1, size, reportFile) == size;
    std::free(block);
    if (!complete)
        failWith("memory", "a report block cannot be allocated");
    if (!written)
        failReport(reportSize);
    reportSize += size;
}

} // namespace

void performGP() {
    Population population(sizeOfPopulation, maximalDepthOfTree);
    std::vector<std::unique_ptr<Unit>> bestHistory;
    std::FILE* reportFile = createOutput(reportFileName);
    // Unbuffered, so that each block goes to the file in the one write of reportGeneration.
    std::setvbuf(reportFile, nullptr, _IONBF, 0);
    std::uintmax_t reportSize = 0;
    for (int generation = 0; generation < numberOfIterations; ++generation) {
        const Unit& best = *population.units[0];
        if (generation == 0 || best.fitness > bestHistory.back()->fitness) {
            bestHistory.push_back(std::make_unique<Unit>(best));
            if (static_cast<int>(bestHistory.size()) == unitsToPlot)
                bestHistory.erase(bestHistory.begin());
            onScreen(bestHistory);
        }
        reportGeneration(population, generation, reportFile, reportSize);
        population.generateNextGeneration();
    }
    closeOutput(reportFile, reportFileName);

    std::FILE* plottingFile = createOutput(plottingFileName);
    const int n = static_cast<int>(bestHistory.size());
    for (int i = 0; i < n; ++i) {
        makeEvalSample(i + 1, bestHistory[i].get());
        forPlotting(plottingFile, i, n, bestHistory[i].get());
    }
    closeOutput(plottingFile, plottingFileName);
}

#ifndef SORVANTA_NO_MAIN
int main() {
    try {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        initializeAllNodes();
        initializeAvailableNodes();
        initializeParameters();
        initializeInputVector();
        performGP();
    } catch (const std::exception&) {
        // Nothing in the run throws but the standard library, when it cannot have the memory it
        // asks for; the texts are short enough to need no memory of their own.
        failWith("memory", "exhausted");
    }
    return 0;
}
#endif
