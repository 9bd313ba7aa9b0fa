// Helpers for end-to-end tests: run a real program in a fresh directory and read what it left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// A fresh, empty directory under the system's temporary directory, removed with its contents.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a fixture file; throws when it cannot be written whole, which fails the test.
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> files() const; // names of the entries, sorted

  private:
    std::filesystem::path path_;
};

struct Result {
    int status = -1; // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs `command` through /bin/sh in `dir`, stdin from /dev/null, and collects its output.
Result run(const std::string& command, const std::filesystem::path& dir);

// Runs `command` in `dir` while `writer` writes into the FIFO `name` there; the writer is ended
// with the run, also when the run never opens the FIFO.
Result runFedBy(const TempDir& dir, const std::string& name, const std::string& writer,
                const std::string& command);

// A 64-bit digest of a text (FNV-1a), for recording what a known run wrote.
std::uint64_t digest(const std::string& text);

// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text);

// The command prefix that freezes the clock at one instant, so that a run seeded from the clock
// repeats exactly: variable assignments, for the shell or for env, in front of the program itself.
// (In front of a shell or a wrapper that starts the program, the clock's library would leave
// files of its own in /dev/shm.)
std::string frozenClock(const std::string& instant = "2026-01-01 12:00:00");

// How long a test waits for what it checks (a file's contents, an exit, the screen) before it
// gives up: so long that a slow, busy machine changes only how long the test takes.
constexpr double patience = 900;

// Waits until `condition` holds, asking it every 50 ms; false when `seconds` pass first.
bool waitUntil(const std::function<bool()>& condition, double seconds = patience);

// Runs gnuplot in batch mode on `script` inside `dir` (dumb terminal, stdin from /dev/null) and
// returns the complaints it printed (errors and warnings); empty when it read the script cleanly.
std::string gnuplotErrors(const std::filesystem::path& dir, const std::string& script);

// A program running in a detached tmux session of a fixed size, for reading its screen.
class Terminal {
  public:
    Terminal(const std::string& command, const std::filesystem::path& dir, int columns = 120,
             int rows = 40);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    std::vector<std::string> screen() const; // one string per row, row 1 first
    void sendKeys(const std::string& keys) const;
    // Waits until the program has ended and returns its exit status (-1 on time-out).
    int wait(double seconds = patience) const;
    // Waits until some row contains `text`; false on time-out.
    bool waitFor(const std::string& text, double seconds = patience) const;

  private:
    std::string name_;
    std::filesystem::path statusFile_;
};

} // namespace e2e
