#include "e2e.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(TempDir, WritesFixturesAndRefusesOnesItCannotWrite) {
    const e2e::TempDir dir;
    dir.write("points.in", "1 0 0\n");
    EXPECT_EQ(dir.read("points.in"), "1 0 0\n");
    std::filesystem::create_directory(dir.path() / "taken");
    EXPECT_THROW(dir.write("taken", "text"), std::runtime_error);
    std::filesystem::create_symlink("/dev/full", dir.path() / "full");
    EXPECT_THROW(dir.write("full", "text"), std::runtime_error);
}

} // namespace
