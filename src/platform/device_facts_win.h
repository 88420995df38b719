#pragma once
// The Windows facts of the point of sale in plain Win32 terms (no Qt here: this file and
// device_facts_win.cpp are compiled on their own).

#include <cstdint>
#include <string>

namespace WinDeviceFacts {

struct Facts
{
    std::wstring computerName;
    std::uint32_t numberOfCores = 0;
    std::uint64_t systemMemoryInMegabytes = 0;
    std::wstring userName;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;
    std::wstring csdVersion;
    std::uint32_t servicePackMajor = 0;
    std::uint32_t servicePackMinor = 0;
    std::uint32_t suitMask = 0;
    std::uint32_t productType = 0;
};

// The computer, its user and the extended version query. False with a message when one
// of them cannot be asked.
bool deviceFacts(Facts &facts, std::wstring &error);

// The IPv4 address of the first Wi-Fi adapter that is up; false when there is none.
bool wifiIpAddress(std::wstring &address);

// The BSSID ("aa:bb:cc:dd:ee:ff") of the access point that a Wi-Fi interface is connected
// to; false when no interface is connected.
bool wifiBssid(std::wstring &bssid);

} // namespace WinDeviceFacts
