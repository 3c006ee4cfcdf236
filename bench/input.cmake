# The input sources' hot paths, reached by name as the host reaches them.
add_executable(bench_input ${CMAKE_CURRENT_LIST_DIR}/bench_input.cpp ${CMAKE_CURRENT_SOURCE_DIR}/AllocationCount.cpp)
target_link_libraries(bench_input PRIVATE VelnarManifest VelnarPlatform VelnarRuntime VelnarInputInterfaces
                                          benchmark::benchmark velnar_warnings)
