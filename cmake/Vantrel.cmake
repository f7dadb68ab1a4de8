# Helpers shared by every module's CMakeLists.txt.

function(vantrel_add_optional_subdirectory dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# vantrel_add_module(<deliverable>
#   SOURCES <files...>          sources and headers of the module
#   LOADS <deliverables...>     the deliverables its "loads" line names
#   IMPORTS <targets...>        stand-ins and outside forms it imports (vantrelcore, runtimecontext, ...)
#   QT <components...>)         Qt components, e.g. Widgets Charts
# Creates the static library vantrel_<deliverable>; headers are included as "<deliverable>/<file>.h".
function(vantrel_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LOADS;IMPORTS;QT" ${ARGN})
  add_library(vantrel_${name} STATIC ${ARG_SOURCES})
  target_include_directories(vantrel_${name} PUBLIC ${CMAKE_SOURCE_DIR}/vantrel ${CMAKE_SOURCE_DIR})
  foreach(dep IN LISTS ARG_LOADS)
    if(NOT TARGET vantrel_${dep})
      message(FATAL_ERROR "vantrel_${name} loads vantrel_${dep}, which is not built: its folder is missing, "
                          "or it comes after ${name} in VANTREL_MODULES")
    endif()
    target_link_libraries(vantrel_${name} PUBLIC vantrel_${dep})
  endforeach()
  foreach(dep IN LISTS ARG_IMPORTS)
    target_link_libraries(vantrel_${name} PUBLIC ${dep})
  endforeach()
  foreach(qt IN LISTS ARG_QT)
    target_link_libraries(vantrel_${name} PUBLIC Qt6::${qt})
  endforeach()
endfunction()

# vantrel_add_form(<deliverable>): a generated form vantrel/forms/<deliverable>.ui with its
# header vantrel/forms/<deliverable>.h, built into the static library vantrel_<deliverable>.
function(vantrel_add_form name)
  add_library(vantrel_${name} STATIC
    ${CMAKE_SOURCE_DIR}/vantrel/forms/${name}.ui
    ${CMAKE_SOURCE_DIR}/vantrel/forms/${name}.h)
  set_target_properties(vantrel_${name} PROPERTIES LINKER_LANGUAGE CXX AUTOUIC ON)
  target_include_directories(vantrel_${name} PUBLIC ${CMAKE_SOURCE_DIR}/vantrel ${CMAKE_CURRENT_BINARY_DIR}/vantrel_${name}_autogen/include)
  target_link_libraries(vantrel_${name} PUBLIC Qt6::Widgets ${ARGN})
endfunction()

# vantrel_add_test(<name> SOURCES <files...> LIBS <targets...>)
# A QtTest executable registered with CTest, run offscreen.
function(vantrel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE VANTREL_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  # Each suite runs with a home folder of its own, emptied before every run: what a test saves
  # there (settings, auto-save copies, a node's folder) never touches the home of whoever runs
  # the tests, never meets another suite running alongside and never outlives the run after.
  set(home ${CMAKE_BINARY_DIR}/test-homes/${name})
  add_test(NAME ${name}
           COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && shift && exec \"$@\"" sh ${home} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;VANTREL_TESTING=1;HOME=${home}"
    TIMEOUT 300)
endfunction()

# vantrel_add_bench(<name> SOURCES <files...> LIBS <targets...>): a benchmark, never run by ctest.
function(vantrel_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
