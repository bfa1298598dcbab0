// Tests that cannot mean anything on Windows, skipped there with the reason. Most have a Linux
// program as their oracle or tool (ImageMagick, Tiled, a POSIX shell, ffmpeg, xdotool): Debian
// builds none of them for Windows, and a Windows program under Wine can start a Linux one but
// never sees it end. The data set they read is Linux's byte for byte, which scripts/windows
// checks, so what they prove on Linux holds for it.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "not on Windows: " << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
