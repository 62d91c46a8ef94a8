// The Escape key's state on the X server, apart from the rest of the shell
// because Xlib's macros clash with Qt's names.

#include "Sources/HarrowdeskDiagnostics/Shell/DriveOverlay.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>

#if TAVREL_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace tavrel::app {

std::optional<bool> escapeDownOnX11() {
#if TAVREL_HAVE_X11
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return std::nullopt;
    thread_local Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    const KeyCode code = XKeysymToKeycode(display, XK_Escape);
    char keys[32];
    XQueryKeymap(display, keys);
    const bool down = code != 0 && (keys[code / 8] & (1 << (code % 8)));
    std::fill(std::begin(keys), std::end(keys), 0);  // nothing of other keys is kept
    return down;
#else
    return std::nullopt;
#endif
}

}  // namespace tavrel::app
