# varezazu: one fitness evaluation, rendering, and the parts of one search step.
add_executable(varezazu_bench ${CMAKE_CURRENT_LIST_DIR}/varezazu_bench.cpp)
target_link_libraries(varezazu_bench PRIVATE varezazu_core benchmark::benchmark)
