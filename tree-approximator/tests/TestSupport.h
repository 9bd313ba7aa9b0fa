// Helpers for Sorvanta's in-process tests: the builders shared with the benchmarks, and a fresh
// current directory for the functions that read or write files there.
#pragma once

#include "e2e.h"
#include "sorvanta_builders.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace test {

// Runs a test inside a fresh temporary directory.
class InTempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    e2e::TempDir dir_;
    std::filesystem::path previous_;
};

} // namespace test
