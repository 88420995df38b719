// UI Automation notifications. The entry points are looked up in the system's UI Automation
// library when first needed: not every toolchain's headers and import libraries declare the
// notification call (it came with Windows 10 1709), and the toolkit loads that library the same way.
#include "widgets/announce_win.h"

#include <windows.h>
#include <oleauto.h>
#include <uiautomationcore.h>

namespace {

// The values of UI Automation's NotificationKind and NotificationProcessing used here.
constexpr int kNotificationKindOther = 4;
constexpr int kNotificationProcessingImportantMostRecent = 1;

using RaiseNotification = HRESULT(WINAPI *)(IRawElementProviderSimple *, int, int, BSTR, BSTR);
using HostProviderFromHwnd = HRESULT(WINAPI *)(HWND, IRawElementProviderSimple **);
using ClientsAreListening = BOOL(WINAPI *)();

struct Entries
{
    RaiseNotification raise = nullptr;
    HostProviderFromHwnd hostProvider = nullptr;
    ClientsAreListening listening = nullptr;
};

template<class F>
F entry(HMODULE library, const char *name)
{
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

const Entries &entries()
{
    static const Entries found = [] {
        Entries e;
        HMODULE library = GetModuleHandleW(L"uiautomationcore.dll");
        if (!library)
            library = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!library)
            return e;
        e.raise = entry<RaiseNotification>(library, "UiaRaiseNotificationEvent");
        e.hostProvider = entry<HostProviderFromHwnd>(library, "UiaHostProviderFromHwnd");
        e.listening = entry<ClientsAreListening>(library, "UiaClientsAreListening");
        return e;
    }();
    return found;
}

} // namespace

namespace WinAnnounce {

bool announce(void *hwnd, const std::wstring &text)
{
    const Entries &e = entries();
    if (!e.raise || !e.hostProvider || !hwnd || text.empty())
        return false;
    if (e.listening && !e.listening())
        return false;
    IRawElementProviderSimple *provider = nullptr;
    if (FAILED(e.hostProvider(static_cast<HWND>(hwnd), &provider)) || !provider)
        return false;
    BSTR said = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    BSTR activity = SysAllocString(L"TarvicoMessageBar");
    const HRESULT result =
        said && activity ? e.raise(provider, kNotificationKindOther, kNotificationProcessingImportantMostRecent, said, activity)
                         : E_OUTOFMEMORY;
    SysFreeString(activity);
    SysFreeString(said);
    provider->Release();
    return SUCCEEDED(result);
}

} // namespace WinAnnounce
