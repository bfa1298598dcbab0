// close_window NAME: asks the top-level window called NAME to close, as its close button does,
// with the WM_CLOSE message the system sends for it. Exits 1 when no such window is there.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: close_window NAME\n", stderr);
        return 2;
    }
    HWND window = FindWindowA(nullptr, argv[1]);
    if (window == nullptr) {
        std::fprintf(stderr, "close_window: no window called %s\n", argv[1]);
        return 1;
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
}
