# The video renderer's cost per frame, reached by name as a host reaches it.
add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/bench_render.cpp)
target_link_libraries(bench_render PRIVATE VelnarPlatform VelnarRuntime VelnarVideoInterfaces benchmark::benchmark
                      velnar_warnings ${CMAKE_DL_LIBS})
add_dependencies(bench_render Velnar.Video.WindowsPhone Velnar.Engine.WindowsPhone)
