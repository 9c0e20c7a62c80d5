# The Windows resources of a program: its manifest, its icon and the version information
# that Explorer shows (product name and the version as "1.00", CONVERT_CSV_DISPLAY_VERSION).

function(add_windows_resources resource_target resource_description)
  if(NOT WIN32)
    return()
  endif()
  set(resource_manifest ${PROJECT_SOURCE_DIR}/resources/windows/program.manifest)
  set(resource_icon ${PROJECT_SOURCE_DIR}/resources/windows/convert_csv.ico)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${resource_target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.rc.in ${script} @ONLY)
  target_sources(${resource_target} PRIVATE ${script})
  set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS ${resource_manifest} ${resource_icon})
endfunction()
