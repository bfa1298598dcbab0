# The browser build's libraries, compiled for wasm from Debian's source packages into a prefix
# (lib/, include/, lib/pkgconfig/). Sourced by scripts/web; every line of this file is part of
# the cache key, so a change here rebuilds them.
#
# Each library is compiled from its own sources with emcc directly, no configure step: under
# emscripten every configure check is a compile and a link, and SDL's alone takes minutes. Only
# the parts the program uses are built: SDL with the configuration SDL ships for emscripten,
# adplug's three OPL cores (not its players, so not libbinio, which only they read files with),
# libpng with its prebuilt configuration, zlib, and libx86emu.

# The source packages, by the names apt-get source knows them.
web_source_packages=(libsdl2 adplug zlib libpng1.6 libx86emu)

web_library_flags=(-O2 -g0)

# compile_library OUTPUT.a SOURCE_DIR "FLAGS" FILE...: the files (relative to SOURCE_DIR) into
# one static library, two compilers at a time.
compile_library() {
  local output="$1" directory="$2" flags="$3"
  shift 3
  local objects="$output.objects"
  rm -rf "$objects"
  mkdir -p "$objects"
  # One object per source, named by its path, since SDL has files of the same name in
  # different folders.
  printf '%s\n' "$@" | (cd "$directory" && xargs -P "$web_jobs" -I'{}' \
    sh -c 'set -e; object="$1/$(printf %s "$2" | tr / _).o"; emcc $3 -c "$2" -o "$object"' \
    compile "$objects" '{}' "$flags")
  rm -f "$output"
  emar rcs "$output" "$objects"/*.o
  rm -rf "$objects"
}

# write_pkgconfig PREFIX NAME VERSION "CFLAGS" "LIBS"; the file names the prefix by where it
# lies itself, so that the prefix can be moved into place once complete.
write_pkgconfig() {
  mkdir -p "$1/lib/pkgconfig"
  cat >"$1/lib/pkgconfig/$2.pc" <<EOF
prefix=\${pcfiledir}/../..
Name: $2
Description: $2 for wasm, built by scripts/web
Version: $3
Cflags: $4
Libs: -L\${prefix}/lib $5
EOF
}

build_zlib() {  # SOURCE_DIR PREFIX VERSION
  local source="$1" prefix="$2"
  compile_library "$prefix/lib/libz.a" "$source" "${web_library_flags[*]} -DHAVE_UNISTD_H -DHAVE_STDARG_H" \
    adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c inffast.c \
    inflate.c inftrees.c trees.c uncompr.c zutil.c
  mkdir -p "$prefix/include"
  cp "$source/zlib.h" "$source/zconf.h" "$prefix/include/"
}

build_libpng() {  # SOURCE_DIR PREFIX VERSION
  local source="$1" prefix="$2"
  # libpng's own configuration for a build without a configure step.
  cp "$source/scripts/pnglibconf.h.prebuilt" "$source/pnglibconf.h"
  compile_library "$prefix/lib/libpng16.a" "$source" "${web_library_flags[*]} -I$prefix/include -DPNG_ARM_NEON_OPT=0" \
    png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c \
    pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
  mkdir -p "$prefix/include/libpng16"
  cp "$source/png.h" "$source/pngconf.h" "$source/pnglibconf.h" "$prefix/include/libpng16/"
  ln -sf libpng16/png.h libpng16/pngconf.h libpng16/pnglibconf.h "$prefix/include/"
  ln -sf libpng16.a "$prefix/lib/libpng.a"
}

build_sdl2() {  # SOURCE_DIR PREFIX VERSION
  local source="$1" prefix="$2"
  # The folders that SDL's emscripten configuration (include/SDL_config_emscripten.h, which
  # SDL_config.h picks under emscripten) draws on: the browser's audio, video, joystick, power
  # and file system drivers, the generic threads of a build without them, and the unix timer.
  local folders=(
    src src/atomic src/audio src/audio/disk src/audio/dummy src/audio/emscripten src/cpuinfo
    src/events src/file src/filesystem/emscripten src/haptic src/haptic/dummy src/joystick
    src/joystick/emscripten src/libm src/loadso/dlopen src/locale src/locale/emscripten src/misc
    src/misc/emscripten src/power src/power/emscripten src/render src/render/opengles2
    src/render/software src/sensor src/sensor/dummy src/stdlib src/thread src/thread/generic
    src/timer src/timer/unix src/video src/video/emscripten src/video/yuv2rgb
  )
  local files=() folder file
  for folder in "${folders[@]}"; do
    for file in "$source/$folder"/*.c; do files+=("${file#"$source"/}"); done
  done
  compile_library "$prefix/lib/libSDL2.a" "$source" "${web_library_flags[*]} -Iinclude -Wno-everything" "${files[@]}"
  mkdir -p "$prefix/include/SDL2" "$prefix/lib/cmake/SDL2"
  cp "$source"/include/*.h "$prefix/include/SDL2/"
  # The package CMake finds (scripts/web names it, before emscripten's own, which would bring in
  # emscripten's SDL port): the prefix's SDL2 folder first, since emcc's own include path has the
  # SDL 1 headers.
  cat >"$prefix/lib/cmake/SDL2/SDL2Config.cmake" <<EOF
# SDL2 $3 for wasm as scripts/web built it: the static library and its headers.
set(SDL2_VERSION $3)
get_filename_component(sdl2_prefix "\${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 STATIC IMPORTED)
  set_target_properties(SDL2::SDL2 PROPERTIES
    IMPORTED_LOCATION "\${sdl2_prefix}/lib/libSDL2.a"
    INTERFACE_INCLUDE_DIRECTORIES "\${sdl2_prefix}/include/SDL2")
endif()
EOF
}

build_adplug() {  # SOURCE_DIR PREFIX VERSION
  local source="$1" prefix="$2"
  compile_library "$prefix/lib/libadplug.a" "$source/src" "${web_library_flags[*]} -Wno-everything" \
    emuopl.cpp fmopl.c nemuopl.cpp nukedopl.c woodyopl.cpp
  mkdir -p "$prefix/include/adplug"
  local header
  for header in opl.h emuopl.h fmopl.h nemuopl.h nukedopl.h wemuopl.h woodyopl.h; do
    cp "$source/src/$header" "$prefix/include/adplug/"
  done
  write_pkgconfig "$prefix" adplug "$3" "-I\${prefix}/include" "-ladplug"
}

build_libx86emu() {  # SOURCE_DIR PREFIX VERSION
  local source="$1" prefix="$2"
  # mem.c reaches the host's ports through <sys/io.h>, which it includes only for x86 targets:
  # for wasm our stand-in is included ahead of it.
  compile_library "$prefix/lib/libx86emu.a" "$source" \
    "${web_library_flags[*]} -include $web_directory/../cmake/x86emu/sys/io.h" \
    api.c decode.c mem.c ops.c ops2.c prim_ops.c
  cp "$source/include/x86emu.h" "$prefix/include/"
}
