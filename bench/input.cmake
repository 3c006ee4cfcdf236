# The input sources' hot paths, reached by name as the host reaches them.
add_executable(bench_input ${CMAKE_CURRENT_LIST_DIR}/bench_input.cpp)
target_include_directories(bench_input PRIVATE ${PROJECT_SOURCE_DIR}/host)
target_link_libraries(bench_input PRIVATE VelnarPlatform VelnarRuntime VelnarInputInterfaces benchmark::benchmark)
add_dependencies(bench_input Velnar.Inputs.WindowsPhone Velnar.Engine.WindowsPhone)
