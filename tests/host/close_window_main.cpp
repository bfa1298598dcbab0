// close_window NAME: asks the top-level window called NAME on the X display in DISPLAY to close,
// as its close button does, by the window manager's WM_DELETE_WINDOW message (xdotool's
// windowclose destroys the window instead). Exits 1 when no such window is there.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: close_window NAME\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("close_window: no X display\n", stderr);
        return 2;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name != nullptr) {
                if (std::strcmp(name, argv[1]) == 0) found = children[i];
                XFree(name);
            }
        }
        XFree(children);
    }
    if (found != 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = found;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, found, False, NoEventMask, &event);
        XSync(display, False);
    } else {
        std::fprintf(stderr, "close_window: no window called %s\n", argv[1]);
    }
    XCloseDisplay(display);
    return found != 0 ? 0 : 1;
}
