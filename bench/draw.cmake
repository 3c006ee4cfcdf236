# The Direct2D stand-in's cost per video frame.
add_executable(bench_draw ${CMAKE_CURRENT_LIST_DIR}/bench_draw.cpp)
target_link_libraries(bench_draw PRIVATE VelnarPlatform VelnarRuntime benchmark::benchmark velnar_warnings)
