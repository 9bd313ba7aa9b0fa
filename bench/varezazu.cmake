# varezazu: one fitness evaluation by tree and sample size, rendering, one search step, and one
# whole run of the program.
add_executable(varezazu_bench ${CMAKE_CURRENT_LIST_DIR}/varezazu_bench.cpp)
target_link_libraries(varezazu_bench PRIVATE varezazu_core e2e bench_main)
target_compile_definitions(varezazu_bench PRIVATE VAREZAZU_BINARY="$<TARGET_FILE:varezazu>"
    VAREZAZU_SAMPLE="${CMAKE_CURRENT_LIST_DIR}/varezazu-sample")
add_dependencies(varezazu_bench varezazu)
