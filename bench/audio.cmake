# bench_audio: the renderer's write path, reached by name as a host reaches it.
add_executable(bench_audio ${CMAKE_CURRENT_SOURCE_DIR}/bench_audio.cpp)
target_include_directories(bench_audio PRIVATE ${PROJECT_SOURCE_DIR}/host)
target_link_libraries(bench_audio PRIVATE VelnarAudioInterfaces VelnarPlatform VelnarRuntime benchmark::benchmark)
add_dependencies(bench_audio Velnar.Audio.WindowsPhone)
