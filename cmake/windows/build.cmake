# The Windows build (configured with cmake/mingw-w64.cmake): what it runs at build and test time
# (the data generator, the test discovery, the tests) runs under Wine through build-windows/wine-run.

# Every program of the build lies in one folder with the DLLs it may load (the libraries', the
# compiler's runtime and zlib), where Windows looks for a program's DLLs first: a program started
# by another (a test's run of the demo) finds them as surely as one started from a command line.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
file(GLOB ZOBRAVINE_DLLS ${ZOBRAVINE_WINDOWS_PREFIX}/bin/*.dll)
foreach(runtime_dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_dll}
    OUTPUT_VARIABLE runtime_dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_dll_path}")
    # The compiler names only its own; the system's libraries lie in the mingw sysroot.
    find_file(runtime_dll_path ${runtime_dll} PATHS /usr/${ZOBRAVINE_MINGW}/lib /usr/${ZOBRAVINE_MINGW}/bin
      NO_CACHE NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  endif()
  if(NOT EXISTS "${runtime_dll_path}")
    message(FATAL_ERROR "${runtime_dll} not found beside the mingw-w64 compiler")
  endif()
  list(APPEND ZOBRAVINE_DLLS ${runtime_dll_path})
endforeach()
file(COPY ${ZOBRAVINE_DLLS} DESTINATION ${CMAKE_BINARY_DIR})

set(ZOBRAVINE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# mingw's math.h declares M_PI only when asked, in strict ISO mode.
add_compile_definitions(_USE_MATH_DEFINES)

# Headers GCC has on Linux and mingw-w64 lacks, as they read without the feature.
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/include)

# build-windows/zobravine-VERSION-win64.zip (target windows-zip): the program, the DLLs it
# loads, the data set beside it, a README and the licences of what is bundled.
function(zobravine_windows_zip)
  set(folder zobravine-${PROJECT_VERSION}-win64)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/README.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY)
  add_custom_target(windows-zip
    COMMAND ${CMAKE_COMMAND} -DEXECUTABLE=$<TARGET_FILE:zobravine> -DDATA=${CMAKE_BINARY_DIR}/data
      -DDLL_DIRS=${CMAKE_BINARY_DIR} -DLICENCES=${ZOBRAVINE_WINDOWS_PREFIX}/licences
      -DREADME=${CMAKE_BINARY_DIR}/README.txt -DOBJDUMP=${CMAKE_OBJDUMP} -DSTRIP=${CMAKE_STRIP} -DFOLDER=${folder}
      -DZIP=${CMAKE_BINARY_DIR}/${folder}.zip -P ${CMAKE_SOURCE_DIR}/cmake/windows/zip.cmake
    DEPENDS zobravine data
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zobravine_windows_zip)

# The host's Windows system layer (src/host/system/system_windows.cpp).
set(ZOBRAVINE_HOST_SYSTEM windows)
