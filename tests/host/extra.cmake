# The host's tests run a small test program in the demo's place, in-process and as this
# executable.
add_executable(zobravine_test_program ${CMAKE_CURRENT_LIST_DIR}/test_program_main.cpp)
target_link_libraries(zobravine_test_program PRIVATE host)
target_include_directories(zobravine_test_program PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# Beside the data set, as the program is, so that the default data lookup is the same.
set_target_properties(zobravine_test_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(zobravine_test_program data)

# The window tests close the window as its close button does: through the X server's window
# manager protocol, or on Windows by the window message the close button sends.
if(WIN32)
  add_executable(zobravine_close_window ${CMAKE_CURRENT_LIST_DIR}/close_window_windows.cpp)
else()
  find_package(X11 REQUIRED)
  add_executable(zobravine_close_window ${CMAKE_CURRENT_LIST_DIR}/close_window_main.cpp)
  target_link_libraries(zobravine_close_window PRIVATE X11::X11)
endif()

file(GLOB host_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
foreach(test_source IN LISTS host_tests)
  get_filename_component(test_name ${test_source} NAME_WE)
  if(NOT TARGET host_${test_name})
    continue()  # not built for this system
  endif()
  target_compile_definitions(host_${test_name} PRIVATE
    ZOBRAVINE_TEST_PROGRAM="$<TARGET_FILE:zobravine_test_program>"
    ZOBRAVINE_CLOSE_WINDOW="$<TARGET_FILE:zobravine_close_window>")
  add_dependencies(host_${test_name} zobravine_test_program zobravine_close_window)
endforeach()
