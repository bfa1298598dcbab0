# The Windows build (configured with cmake/mingw-w64.cmake): what it runs at build and test time
# (the data generator, the test discovery, the tests) runs under Wine through build-windows/wine-run,
# which finds the DLLs in the library folder and the compiler's runtime folders.

# The compiler's runtime DLLs (libstdc++, libgcc_s, winpthread) and zlib's lie in these folders.
foreach(runtime_dll IN ITEMS libstdc++-6.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_dll}
    OUTPUT_VARIABLE runtime_dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_dll_path}")
    find_file(runtime_dll_path ${runtime_dll} PATHS /usr/${ZOBRAVINE_MINGW}/lib /usr/${ZOBRAVINE_MINGW}/bin
      NO_CACHE NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  endif()
  if(NOT EXISTS "${runtime_dll_path}")
    message(FATAL_ERROR "${runtime_dll} not found beside the mingw-w64 compiler")
  endif()
  get_filename_component(runtime_dll_dir ${runtime_dll_path} DIRECTORY)
  list(APPEND ZOBRAVINE_DLL_DIRS ${runtime_dll_dir})
endforeach()
list(PREPEND ZOBRAVINE_DLL_DIRS ${ZOBRAVINE_WINDOWS_PREFIX}/bin)
list(REMOVE_DUPLICATES ZOBRAVINE_DLL_DIRS)

# Wine reads WINEPATH as Windows paths: the Unix root is drive Z:.
list(TRANSFORM ZOBRAVINE_DLL_DIRS PREPEND "Z:" OUTPUT_VARIABLE wine_path)
list(JOIN wine_path ";" ZOBRAVINE_WINE_PATH)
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
      "-DDLL_DIRS=${ZOBRAVINE_DLL_DIRS}" -DLICENCES=${ZOBRAVINE_WINDOWS_PREFIX}/licences
      -DREADME=${CMAKE_BINARY_DIR}/README.txt -DOBJDUMP=${CMAKE_OBJDUMP} -DFOLDER=${folder}
      -DZIP=${CMAKE_BINARY_DIR}/${folder}.zip -P ${CMAKE_SOURCE_DIR}/cmake/windows/zip.cmake
    DEPENDS zobravine data
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zobravine_windows_zip)

# The host's Windows system layer (src/host/system/system_windows.cpp).
set(ZOBRAVINE_HOST_SYSTEM windows)
