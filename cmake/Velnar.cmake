# The flags and helpers every Velnar target shares.

include(GNUInstallDirs)

# Warnings for Velnar's own targets only: linked PRIVATE, so nothing that links Velnar
# inherits them.
add_library(velnar_warnings INTERFACE)
target_compile_options(velnar_warnings INTERFACE -Wall -Wextra -Wshadow $<$<BOOL:${VELNAR_WERROR}>:-Werror>)

# Sanitizers apply to the whole tree: a library and the program that loads it must agree.
if(VELNAR_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(VELNAR_SANITIZE)  # ON or address
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELNAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELNAR_FUZZ needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  if(VELNAR_SANITIZE)
    message(FATAL_ERROR "VELNAR_FUZZ brings its own sanitizers; leave VELNAR_SANITIZE off")
  endif()
  # Coverage for the fuzzers in every library they reach; fuzz targets add the driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# velnar_add_component(<name> SOURCES...): a component library named exactly <name>
# (lib<name>.so) that exports only DllGetActivationFactory and DllCanUnloadNow.
function(velnar_add_component name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} PREFIX "lib"
                                           INSTALL_RPATH "$ORIGIN")  # the platform library beside it
  target_link_libraries(${name} PRIVATE VelnarRuntime VelnarPlatform velnar_warnings)
  target_link_options(${name} PRIVATE "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/component.map")
  # clang leaves a sanitizer's runtime to the program, so a sanitized component has
  # undefined symbols until it is loaded.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (VELNAR_SANITIZE OR VELNAR_FUZZ)))
    target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/component.map)
endfunction()
