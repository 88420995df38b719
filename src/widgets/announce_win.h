#pragma once

// Speech without focus on Windows: a UI Automation notification raised on a window, which
// screen readers speak at once. Written against the plain Win32 headers (no Qt).

#include <string>

namespace WinAnnounce {

// Has the screen readers say `text` for the window `hwnd` (an HWND). The newest such text
// replaces one still waiting to be spoken. False when nobody listens or the system cannot
// raise it.
bool announce(void *hwnd, const std::wstring &text);

} // namespace WinAnnounce
