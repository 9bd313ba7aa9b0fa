#include "parse_slack.h"

#include <cstdlib>
#include <limits>
#include <new>

// Debian's fparser 4.5.2 sizes its evaluation stack one double short for some formulas in which a
// power is raised to a constant it takes as a whole number, such as ((x)^(x))^(2): Eval then writes
// and reads one double past the stack block that Parse allocated, and the heap breaks. The library
// allocates that block only while Parse runs, so the global operator new below adds
// ParseSlack::bytes to every block made while a ParseSlack lives, and the stray double lands in
// that room. The shortfall is one double (8 bytes) on every formula we have tried; 256 bytes is 32
// such doubles, generous, yet only a few short-lived blocks per parse carry it.
//
// Every block, with or without slack, comes from malloc and goes back to free, so it does not
// matter whether a guard lived when a block was made or when it is freed. The program is
// single-threaded, so a plain counter of live guards switches the slack. The aligned forms are left
// to the standard library: they pair only with each other and nothing here needs them.

namespace {

int liveGuards = 0;

void* allocate(std::size_t size) {
    const std::size_t slack = liveGuards > 0 ? ParseSlack::bytes : 0;
    if (size > std::numeric_limits<std::size_t>::max() - slack) {
        throw std::bad_alloc();
    }
    const std::size_t total = size + slack > 0 ? size + slack : 1;
    for (;;) {
        if (void* block = std::malloc(total)) {
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

ParseSlack::ParseSlack() {
    ++liveGuards;
}
ParseSlack::~ParseSlack() {
    --liveGuards;
}

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
