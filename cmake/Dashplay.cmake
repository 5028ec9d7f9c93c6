# dashplay_subsystem(NAME [FOLDERS folder...] [DEPS target...])
# One library per subsystem folder, built from every .cpp file directly in the
# folder that calls it, or in the FOLDERS given (relative to it) instead. Widget
# code of a subsystem lives in a subfolder with a library of its own, so the
# format and model code stays free of Qt Widgets.
function(dashplay_subsystem name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS" ${ARGN})
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS .)
  endif()
  set(sources)
  set(headers)
  foreach(folder ${ARG_FOLDERS})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    file(GLOB folder_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${folder_sources})
    list(APPEND headers ${folder_headers})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# dashplay_tests(LIBS target... [PROGRAMS target...] [GUI] [XVFB] [SERIAL])
# One test executable per .cpp file in the calling folder. GUI tests get a
# QApplication on the offscreen platform; the others a QCoreApplication.
# XVFB tests (top-level window shapes need a real X server) run whole under
# xvfb-run on the xcb platform, on a 1920 x 1080 screen. SERIAL tests measure playback against the
# wall clock and run while no other test does. PROGRAMS are the programs the
# tests run (dashplay-cli, dashplay): building a test builds them.
function(dashplay_tests)
  cmake_parse_arguments(ARG "GUI;XVFB;SERIAL" "" "LIBS;ENV;PROGRAMS" ${ARGN})
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src ${sources})
    get_filename_component(base ${src} NAME_WE)
    set(exe ${dir}_${base})
    add_executable(${exe} ${src})
    if(ARG_GUI)
      target_link_libraries(${exe} PRIVATE dashplay_test_gui_main)
    else()
      target_link_libraries(${exe} PRIVATE dashplay_test_core_main)
    endif()
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
    if(ARG_PROGRAMS)
      add_dependencies(${exe} ${ARG_PROGRAMS})
    endif()
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(ARG_XVFB)
      # A full-HD screen: the main window is tried larger than its skin.
      add_test(NAME ${exe} COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${exe}>)
      set_tests_properties(${exe} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;${ARG_ENV}" TIMEOUT 300)
    else()
      gtest_discover_tests(${exe}
        DISCOVERY_MODE PRE_TEST
        TEST_PREFIX "${dir}."
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}" TIMEOUT 300 RUN_SERIAL ${serial})
    endif()
  endforeach()
endfunction()
