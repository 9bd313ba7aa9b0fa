#include "e2e.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Inside single quotes the shell treats every character literally except the quote itself, so each
// one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string slurp(const fs::path& file) {
    // A missing file leaves the stream failed, the iterators meet at once and the result is an
    // empty string, not an exception.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns the wait status of std::system into one number: a normal exit with 3 gives 3, death by
// signal 11 gives 139, and -1 means that no status was obtained.
int decodeStatus(int raw) {
    if (raw == -1)
        return -1;
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return 128 + WTERMSIG(raw);
    return -1;
}

int shell(const std::string& command) {
    return decodeStatus(std::system(command.c_str()));
}

// Whether the text holds "line N:" (gnuplot's way of naming a line of the script). Written out by
// hand: std::regex trips GCC 12's -Wmaybe-uninitialized in the sanitizer build.
bool namesScriptLine(const std::string& text) {
    for (std::size_t at = text.find("line "); at != std::string::npos;
         at = text.find("line ", at + 1)) {
        std::size_t end = at + 5;
        // The cast matters because std::isdigit is undefined for negative values, which a plain
        // char may hold.
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > at + 5 && end < text.size() && text[end] == ':')
            return true;
    }
    return false;
}

} // namespace

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "approximator-test-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and pattern
    // holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A directory without owner write permission would keep its entries from being removed, so the
    // permissions come back first. The error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << content;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the fixture " + (path_ / name).string());
}

std::string TempDir::read(const std::string& name) const {
    return slurp(path_ / name);
}

bool TempDir::exists(const std::string& name) const {
    return fs::exists(path_ / name);
}

std::vector<std::string> TempDir::files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets callers compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

Result run(const std::string& command, const fs::path& dir) {
    const fs::path out = dir.parent_path() / (dir.filename().string() + ".stdout");
    const fs::path err = dir.parent_path() / (dir.filename().string() + ".stderr");
    Result result;
    // The parentheses make the redirections cover the whole command, even one made of several
    // parts. The output names depend only on dir, so two runs in the same directory must not
    // overlap.
    result.status = shell("cd " + quote(dir.string()) + " && ( " + command + " ) </dev/null >" +
                          quote(out.string()) + " 2>" + quote(err.string()));
    result.out = slurp(out);
    result.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return result;
}

Result runFedBy(const TempDir& dir, const std::string& name, const std::string& writer,
                const std::string& command) {
    const std::string fifo = quote((dir.path() / name).string());
    if (run("rm -f " + fifo + " && mkfifo " + fifo, dir.path()).status != 0)
        throw std::runtime_error("mkfifo failed");
    return run("{ " + writer + "; } > " + fifo + " & writer=$!; " + command +
                   "; status=$?; kill $writer 2>/dev/null; wait; exit $status",
               dir.path());
}

std::uint64_t digest(const std::string& text) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    return hash;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    // A final line end adds no empty entry: "a\nb\n" gives two lines, while "a\n\n" gives "a" and
    // an empty one.
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::string frozenClock(const std::string& instant) {
    // faketime's library, preloaded without its wrapper: the wrapper would stand between the
    // program and its signals, and one that a signal ends leaves a semaphore behind under its
    // process number, which makes a later wrapper of that number fail. An absolute time stops the
    // clock there, so a slow start cannot move the program's seed to the next second. ASan must
    // not insist on being first in the link order then.
    return "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" LD_PRELOAD=" +
           quote(LIBFAKETIME) + " FAKETIME=" + quote(instant) + " ";
}

bool waitUntil(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string gnuplotErrors(const fs::path& dir, const std::string& script) {
    const Result result =
        run("gnuplot -e " + quote("set terminal dumb") + " " + quote(script) + " </dev/null", dir);
    // Pause texts go to standard error too; gnuplot's own complaints name the script's line.
    std::string errors;
    for (const std::string& line : lines(result.err))
        if (namesScriptLine(line))
            errors += line + "\n";
    // A failing exit counts as a complaint even if no line of the script was named.
    if (result.status != 0)
        errors += "gnuplot exit status " + std::to_string(result.status);
    return errors;
}

Terminal::Terminal(const std::string& command, const fs::path& dir, int columns, int rows)
    : name_("approximator-" + std::to_string(getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())),
      statusFile_(dir.parent_path() / (dir.filename().string() + ".status")) {
    // A status left by an earlier session in this directory would make wait() return at once.
    fs::remove(statusFile_);
    // The shell records the exit status, then keeps the pane (and its last screen) open.
    const std::string inner = "cd " + quote(dir.string()) + " && " + command + "; echo $? > " +
                              quote(statusFile_.string()) + "; exec sleep 600";
    // The inner command is quoted as a whole although it already contains quoted paths: the outer
    // shell removes one layer and the shell in the pane the other.
    if (shell("tmux new-session -d -s " + quote(name_) + " -x " + std::to_string(columns) + " -y " +
              std::to_string(rows) + " " + quote(inner)) != 0)
        throw std::runtime_error("tmux new-session failed");
}

Terminal::~Terminal() {
    shell("tmux kill-session -t " + quote(name_) + " 2>/dev/null");
    std::error_code ignored;
    fs::remove(statusFile_, ignored);
}

std::vector<std::string> Terminal::screen() const {
    // shell() returns only a status, so the screen text travels through a file.
    const fs::path capture = statusFile_.string() + ".screen";
    shell("tmux capture-pane -p -t " + quote(name_) + " > " + quote(capture.string()));
    const std::string rows = slurp(capture);
    fs::remove(capture);
    return lines(rows);
}

void Terminal::sendKeys(const std::string& keys) const {
    // The keys are left unquoted so that the shell splits them: "q Enter" reaches tmux as two
    // keys. Text with spaces or shell characters must be quoted by the caller.
    shell("tmux send-keys -t " + quote(name_) + " " + keys);
}

int Terminal::wait(double seconds) const {
    int status = -1;
    waitUntil(
        [&] {
            const std::string text = slurp(statusFile_);
            if (text.empty() || text.back() != '\n')
                return false;
            status = std::stoi(text);
            return true;
        },
        seconds);
    return status;
}

bool Terminal::waitFor(const std::string& text, double seconds) const {
    return waitUntil(
        [&] {
            for (const std::string& row : screen())
                if (row.find(text) != std::string::npos)
                    return true;
            return false;
        },
        seconds);
}

} // namespace e2e
