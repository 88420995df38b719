#pragma once

// Windows toasts through the WinRT notification API, written against the plain Win32 and
// WinRT headers (no Qt), so that this layer builds with any Windows compiler.

#include <string>

namespace WinToast {

struct Toast
{
    int id;
    std::wstring title;
    std::wstring body;
    std::wstring imageUri;
    std::wstring imageAlt;
    bool imageQuery;
};

// Registers the application identity for the current user (display name, activator) and
// makes it the process's application identifier. False with a message when it fails.
bool initialize(const std::wstring &appName, const std::wstring &appUserModelId, const std::wstring &activatorGuid,
                std::wstring &error);

// Shows the toast under the identity; the id becomes its tag, so a toast with the same id
// replaces the previous one.
bool show(const std::wstring &appUserModelId, const Toast &toast, std::wstring &error);

// The toast's XML (generic template), with every text escaped.
std::wstring toastXml(const Toast &toast);

} // namespace WinToast
