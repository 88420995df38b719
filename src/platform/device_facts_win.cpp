// Windows: the computer's facts, and the Wi-Fi facts from the IP helper and the WLAN API.
#include "platform/device_facts_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <lmcons.h>
#include <wlanapi.h>

#include <cstdio>
#include <vector>

namespace WinDeviceFacts {

namespace {

using RtlGetVersionFn = LONG(WINAPI *)(OSVERSIONINFOEXW *);

bool versionInfo(OSVERSIONINFOEXW &info)
{
    // The real version: GetVersionEx answers what the manifest claims compatibility with.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // GetModuleHandleW adds no reference to the module, so there is no handle to release on any
    // path.
    if (!ntdll)
        return false;
    auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!fn)
        return false;
    ZeroMemory(&info, sizeof(info));
    // The size must be set after the zeroing and before the call, since it tells RtlGetVersion
    // that the extended structure is wanted.
    info.dwOSVersionInfoSize = sizeof(info);
    return fn(&info) == 0;
}

} // namespace

// Fills the facts one after the other and returns at the first query that fails, with its name in
// error. Fields set before that point keep their new values, so facts is complete only when the
// result is true.
bool deviceFacts(Facts &facts, std::wstring &error)
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD nameSize = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &nameSize)) {
        error = L"GetComputerNameW falhou";
        return false;
    }
    // On success nameSize is the length without the terminating null, so it is used as it stands.
    facts.computerName.assign(name, nameSize);

    SYSTEM_INFO system = {};
    // The native variant describes the real machine even to a 32-bit process on 64-bit Windows.
    GetNativeSystemInfo(&system);
    facts.numberOfCores = system.dwNumberOfProcessors;

    ULONGLONG kilobytes = 0;
    // This call answers in kilobytes: 16777216 becomes 16384 megabytes. It can fail where the
    // firmware's memory tables are unusable; the fallback counts bytes, hence the different
    // divisor, and may give a little less, as it covers only memory the system can use.
    if (GetPhysicallyInstalledSystemMemory(&kilobytes)) {
        facts.systemMemoryInMegabytes = kilobytes / 1024;
    } else {
        MEMORYSTATUSEX memory = {};
        memory.dwLength = sizeof(memory);
        if (!GlobalMemoryStatusEx(&memory)) {
            error = L"GlobalMemoryStatusEx falhou";
            return false;
        }
        facts.systemMemoryInMegabytes = memory.ullTotalPhys / (1024 * 1024);
    }

    wchar_t user[UNLEN + 1] = {};
    DWORD userSize = UNLEN + 1;
    if (!GetUserNameW(user, &userSize)) {
        error = L"GetUserNameW falhou";
        return false;
    }
    // Unlike GetComputerNameW, GetUserNameW counts the terminating null, so one is taken off; the
    // test for zero keeps the unsigned value from wrapping.
    facts.userName.assign(user, userSize > 0 ? userSize - 1 : 0);

    OSVERSIONINFOEXW version;
    if (!versionInfo(version)) {
        error = L"RtlGetVersion falhou";
        return false;
    }
    facts.majorVersion = version.dwMajorVersion;
    facts.minorVersion = version.dwMinorVersion;
    facts.buildNumber = version.dwBuildNumber;
    facts.platformId = version.dwPlatformId;
    facts.csdVersion = version.szCSDVersion;
    facts.servicePackMajor = version.wServicePackMajor;
    facts.servicePackMinor = version.wServicePackMinor;
    facts.suitMask = version.wSuiteMask;
    facts.productType = version.wProductType;
    return true;
}

bool wifiIpAddress(std::wstring &address)
{
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The call writes the size it needs into size when the buffer is too small, and the next pass
    // resizes to that. The adapter list may grow between two calls, hence up to three attempts.
    // Starting result at ERROR_BUFFER_OVERFLOW lets the first pass run.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                      nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return false;
    for (auto *adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()); adapter; adapter = adapter->Next) {
        if (adapter->IfType != IF_TYPE_IEEE80211 || adapter->OperStatus != IfOperStatusUp)
            continue;
        for (auto *unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const SOCKADDR *sa = unicast->Address.lpSockaddr;
            if (!sa || sa->sa_family != AF_INET)
                continue;
            const auto *in = reinterpret_cast<const sockaddr_in *>(sa);
            // The address is stored in network byte order, so its bytes in memory are already in
            // the order of the dotted text.
            const unsigned char *b = reinterpret_cast<const unsigned char *>(&in->sin_addr);
            wchar_t text[16];
            swprintf(text, 16, L"%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
            address = text;
            return true;
        }
    }
    return false;
}

bool wifiBssid(std::wstring &bssid)
{
    HANDLE client = nullptr;
    DWORD negotiated = 0;
    if (WlanOpenHandle(2, nullptr, &negotiated, &client) != ERROR_SUCCESS)
        return false;
    bool found = false;
    PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
    if (WlanEnumInterfaces(client, nullptr, &interfaces) == ERROR_SUCCESS) {
        // An interface that is not connected, or whose query fails, is skipped; the loop ends at
        // the first one that answers.
        for (DWORD i = 0; i < interfaces->dwNumberOfItems && !found; ++i) {
            const WLAN_INTERFACE_INFO &info = interfaces->InterfaceInfo[i];
            if (info.isState != wlan_interface_state_connected)
                continue;
            DWORD size = 0;
            PVOID data = nullptr;
            if (WlanQueryInterface(client, &info.InterfaceGuid, wlan_intf_opcode_current_connection, nullptr, &size,
                                   &data, nullptr)
                != ERROR_SUCCESS)
                continue;
            const auto *connection = static_cast<const WLAN_CONNECTION_ATTRIBUTES *>(data);
            const unsigned char *m = connection->wlanAssociationAttributes.dot11Bssid;
            // Six pairs of hex digits and five colons make 17 characters, plus the null.
            wchar_t text[18];
            swprintf(text, 18, L"%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
            bssid = text;
            found = true;
            // The text has been copied into bssid by now, so the block that connection and m point
            // into can be released.
            WlanFreeMemory(data);
        }
        WlanFreeMemory(interfaces);
    }
    // Reached whether or not an access point was found, so the handle opened above is closed on
    // each path after a successful open.
    WlanCloseHandle(client, nullptr);
    return found;
}

} // namespace WinDeviceFacts
