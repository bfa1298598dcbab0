// mingw-w64's GCC has no AddressSanitizer and ships none of its headers. Without the sanitizer,
// poisoning a region is nothing, as GCC's own header makes it.
#pragma once

#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
