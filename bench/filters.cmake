add_executable(bench_filters ${CMAKE_CURRENT_LIST_DIR}/bench_filters.cpp)
target_link_libraries(bench_filters PRIVATE VelnarFilters benchmark::benchmark velnar_warnings)
