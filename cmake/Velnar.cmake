# velnar_add_component(<name> SOURCES...): a component library named exactly <name>
# (lib<name>.so) that exports only DllGetActivationFactory and DllCanUnloadNow.
function(velnar_add_component name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} PREFIX "lib")
  target_link_libraries(${name} PRIVATE VelnarRuntime VelnarPlatform)
  target_link_options(${name} PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/component.map" "-Wl,--no-undefined")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/component.map)
endfunction()
