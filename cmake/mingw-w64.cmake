# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix flavour, whose libstdc++
# has std::thread). ZOBRAVINE_WINDOWS_PREFIX is the folder scripts/windows-libraries builds the
# libraries into; the programs the build runs (the data generator, the test discovery) run
# through Wine by way of build-windows/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZOBRAVINE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZOBRAVINE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOBRAVINE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZOBRAVINE_MINGW}-windres)

# Try-compiles read this file again in a project of their own: they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZOBRAVINE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${ZOBRAVINE_MINGW} ${ZOBRAVINE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries' .pc files, never the system's.
set(ENV{PKG_CONFIG_LIBDIR} ${ZOBRAVINE_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
