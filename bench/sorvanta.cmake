# Sorvanta: the fitness of a typical tree over the example sample, and one generation.
add_executable(sorvanta_bench ${CMAKE_CURRENT_LIST_DIR}/sorvanta_bench.cpp)
target_link_libraries(sorvanta_bench PRIVATE sorvanta_core benchmark::benchmark)
target_compile_definitions(sorvanta_bench PRIVATE
    SORVANTA_EXAMPLE="${CMAKE_CURRENT_LIST_DIR}/../examples/sorvanta")
