// Whole runs of the real program from fixed clock instants, each compared byte for byte, through
// digests, with the files and the screen that the same inputs and instant gave when they were
// recorded: any change to the order of the random draws, or to what a run writes, shows here.
#include "e2e.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

const std::string binary = SORVANTA_BINARY;

const std::string exampleNodes = "2 var const\n6 + - * / sin cos\n";
const std::string everyFunction = "2 var const\n11 ++ -- abs + - * / pow sin cos exp\n";
// y = x sin(x) + 1 at x = 0.25, 0.75, ..., 5.75: no two points share a y, so the sample's order
// does not depend on how the sort treats equal keys.
const std::string points = "12\n"
                           "0.25 1.06185\n0.75 1.51123\n1.25 2.18623\n1.75 2.72198\n"
                           "2.25 2.75066\n2.75 2.04957\n3.25 0.648366\n3.75 -1.14335\n"
                           "4.25 -2.8037\n4.75 -3.74664\n5.25 -3.50941\n5.75 -1.9226\n";

struct KnownRun {
    std::string parameters;
    std::string nodes;
    std::string instant;
    std::uint64_t screen;
    std::map<std::string, std::uint64_t> files; // every file the run writes
};

// Population, depth, generations, units to plot, leaf, reproduction and mutation percentages:
// a typical run; every place a reproduction; three units; every step with room a crossover, in an
// odd population; and a population of 300. None of these plots a constant without a point or an
// exponent.
const KnownRun knownRuns[] = {
    {"30 5 8 4 20 10 10",
     exampleNodes,
     "2026-01-01 12:00:00",
     0xd1b6c9e19e6c9344,
     {{"evalSample[1].out", 0x01e12f669f72d319},
      {"evalSample[2].out", 0x7526d6005653c6d4},
      {"evalSample[3].out", 0x9c0a0a50f4b0d9cf},
      {"plotting.out", 0x5a6a841189e4df3c},
      {"report.out", 0xe4bde37745ee73ac}}},
    {"30 5 8 4 20 10 10",
     exampleNodes,
     "2026-03-14 09:26:53",
     0x31bea37b1f763643,
     {{"evalSample[1].out", 0x9e59a6adbedc87d9},
      {"evalSample[2].out", 0x1e57ead916494135},
      {"evalSample[3].out", 0xfa6121af5cc722a7},
      {"plotting.out", 0x265122eff68c722f},
      {"report.out", 0xf8b3668a582e909a}}},
    {"30 5 8 4 20 10 10",
     exampleNodes,
     "2027-07-07 07:07:07",
     0x984458075fdad929,
     {{"evalSample[1].out", 0x69bc26c34559eb3d},
      {"evalSample[2].out", 0xccc41aedb35f5d38},
      {"evalSample[3].out", 0x5b3b0a6b09c8f2ca},
      {"plotting.out", 0x796f1fae8b380ceb},
      {"report.out", 0xdeba4c093824f957}}},
    {"20 4 6 0 30 100 30",
     everyFunction,
     "2026-01-01 12:00:00",
     0x3fdafab305bb9270,
     {{"evalSample[1].out", 0x1e57ead916494135},
      {"plotting.out", 0x924eea532c7b248b},
      {"report.out", 0xe47b2f73d438cd97}}},
    {"20 4 6 0 30 100 30",
     everyFunction,
     "2026-03-14 09:26:53",
     0x9f10fcfb24f7dfd3,
     {{"evalSample[1].out", 0xe19ba0a8dd22fe40},
      {"evalSample[2].out", 0xcd76f9f4a715ee0c},
      {"plotting.out", 0x619cfa3e4b0c1860},
      {"report.out", 0x2f7041ed66463f8d}}},
    {"20 4 6 0 30 100 30",
     everyFunction,
     "2027-07-07 07:07:07",
     0xcad2b0cfefcb28c8,
     {{"evalSample[1].out", 0xb9df284d9af5af05},
      {"plotting.out", 0xc7608606d229d567},
      {"report.out", 0x3fb3e3532d5f9e34}}},
    {"3 3 12 3 20 50 100",
     exampleNodes,
     "2026-01-01 12:00:00",
     0x5410f99187b58dcc,
     {{"evalSample[1].out", 0xfec8155010d367c9},
      {"evalSample[2].out", 0x1f6f34e7bf7c9633},
      {"plotting.out", 0x1cd70c6f699be2ad},
      {"report.out", 0x09b9ec47a873567a}}},
    {"3 3 12 3 20 50 100",
     exampleNodes,
     "2026-03-14 09:26:53",
     0xc96f944cd21f5b44,
     {{"evalSample[1].out", 0xea51749a2197c739},
      {"evalSample[2].out", 0x35b8f705d91eacfb},
      {"plotting.out", 0x26ac625a9c35fa51},
      {"report.out", 0x8480f9782313c4ad}}},
    {"3 3 12 3 20 50 100",
     exampleNodes,
     "2027-07-07 07:07:07",
     0x8b6e0e401938e4de,
     {{"evalSample[1].out", 0x828126ac9a8cc93d},
      {"evalSample[2].out", 0x1e57ead916494135},
      {"plotting.out", 0xa433312de8470e09},
      {"report.out", 0x2286675c792f321a}}},
    {"11 4 6 2 25 -1 40",
     everyFunction,
     "2026-01-01 12:00:00",
     0x2c5453516d91f4cc,
     {{"evalSample[1].out", 0x33cc6e550496514d},
      {"plotting.out", 0x29487ca34e13ff54},
      {"report.out", 0x292be771c0aada6d}}},
    {"11 4 6 2 25 -1 40",
     everyFunction,
     "2026-03-14 09:26:53",
     0x8616a04c5917dde9,
     {{"evalSample[1].out", 0x726ac4d6581b0c40},
      {"plotting.out", 0x9c77830eb360c9c9},
      {"report.out", 0x59616c1f47a0bffc}}},
    {"11 4 6 2 25 -1 40",
     everyFunction,
     "2027-07-07 07:07:07",
     0xaaac045c0856c611,
     {{"evalSample[1].out", 0x1e57ead916494135},
      {"plotting.out", 0x924eea532c7b248b},
      {"report.out", 0xcda6aba43e241a82}}},
    {"300 5 4 5 20 10 10",
     exampleNodes,
     "2026-01-01 12:00:00",
     0x7966af47bfd66f95,
     {{"evalSample[1].out", 0x31b52b031946273d},
      {"plotting.out", 0x728d3f72da292790},
      {"report.out", 0x1803ec1aafe94ce1}}},
    {"300 5 4 5 20 10 10",
     exampleNodes,
     "2026-03-14 09:26:53",
     0x6b07d6e80fbcda12,
     {{"evalSample[1].out", 0xd19f34ed8c45bd05},
      {"evalSample[2].out", 0x794253154ef14cde},
      {"evalSample[3].out", 0x7526d6005653c6d4},
      {"evalSample[4].out", 0x12505cb0df3f62fa},
      {"plotting.out", 0x7ea4440a52454603},
      {"report.out", 0x1aca51b4fb171574}}},
    {"300 5 4 5 20 10 10",
     exampleNodes,
     "2027-07-07 07:07:07",
     0x543b71f464bf3b84,
     {{"evalSample[1].out", 0xa3ba21bf89e5cd3b},
      {"plotting.out", 0xd43bf37474a5d95f},
      {"report.out", 0x3a91d03d5b2a0345}}},
};

TEST(KnownRuns, WriteTheFilesAndTheScreenRecordedForThem) {
    for (const KnownRun& run : knownRuns) {
        SCOPED_TRACE(run.parameters + " at " + run.instant);
        e2e::TempDir dir;
        dir.write("parameters.in", run.parameters + "\n");
        dir.write("nodes.in", run.nodes);
        dir.write("points.in", points);
        dir.write("plotSample.in", points);
        const e2e::Result result = e2e::run(e2e::frozenClock(run.instant) + binary, dir.path());
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(e2e::digest(result.out), run.screen) << "the screen";
        std::map<std::string, std::uint64_t> files;
        for (const std::string& name : dir.files())
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".out") == 0)
                files[name] = e2e::digest(dir.read(name));
        EXPECT_EQ(files, run.files);
        EXPECT_EQ(e2e::gnuplotErrors(dir.path(), "plotting.out"), "");
    }
}

} // namespace
