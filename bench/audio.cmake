# bench_audio: the renderer's write path, reached by name as a host reaches it.
add_executable(bench_audio ${CMAKE_CURRENT_SOURCE_DIR}/bench_audio.cpp ${CMAKE_CURRENT_SOURCE_DIR}/AllocationCount.cpp)
target_link_libraries(bench_audio PRIVATE VelnarManifest VelnarAudioInterfaces VelnarPlatform VelnarRuntime
                                          benchmark::benchmark velnar_warnings)
