# Sorvanta: the fitness of random trees by the per-point walk and by blocks of points, the fitness
# of a typical tree over the example sample, one generation and one roulette draw by population
# size, and one whole large run.
add_executable(sorvanta_bench ${CMAKE_CURRENT_LIST_DIR}/sorvanta_bench.cpp)
target_link_libraries(sorvanta_bench PRIVATE sorvanta_core e2e bench_main)
target_compile_definitions(sorvanta_bench PRIVATE
    SORVANTA_EXAMPLE="${CMAKE_CURRENT_LIST_DIR}/../examples/sorvanta")
