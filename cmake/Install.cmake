# cmake --install: the platform library with the four components beside it in the lib
# directory, the headers, and a package a host finds with find_package(Velnar CONFIG).
# A host registers each class with the component's absolute path
# ($<TARGET_FILE:Velnar::Engine>, ...), since its program does not sit beside them.
include(CMakePackageConfigHelpers)

install(TARGETS
          VelnarPlatformHeaders VelnarPlatform VelnarRuntime VelnarContracts
          VelnarVideoInterfaces VelnarInputInterfaces VelnarAudioInterfaces
          Velnar.Engine.WindowsPhone Velnar.Video.WindowsPhone Velnar.Inputs.WindowsPhone Velnar.Audio.WindowsPhone
        EXPORT VelnarTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(dir abi/include runtime/include Velnar.Engine.WindowsPhone/include Velnar.Video.WindowsPhone/include
            Velnar.Inputs.WindowsPhone/include Velnar.Audio.WindowsPhone/include)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()

set(VELNAR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velnar)
install(EXPORT VelnarTargets NAMESPACE Velnar:: DESTINATION ${VELNAR_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VelnarConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VelnarConfig.cmake INSTALL_DESTINATION ${VELNAR_CMAKE_DIR})
# 0.x: a new minor version may change the ABI.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelnarConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelnarConfig.cmake ${PROJECT_BINARY_DIR}/VelnarConfigVersion.cmake
        DESTINATION ${VELNAR_CMAKE_DIR})
