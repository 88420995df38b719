#pragma once
// The winspool calls of the raw spooler, in plain Win32 terms (no Qt here: this file and
// spooler_win.cpp are compiled on their own).

#include <string>
#include <vector>

namespace WinSpool {

struct Printer
{
    std::wstring name;
    std::wstring port;
    std::wstring driver;
    bool offline = false;
};

// Local and connected printers. False with a message when the spooler cannot be asked.
bool listPrinters(std::vector<Printer> &printers, std::wstring &error);

// One raw job ("RAW" data type) with the bytes to the printer of that name. False with a
// message when the job was not accepted whole.
bool writeRaw(const std::wstring &printer, const std::string &data, const std::wstring &document,
              std::wstring &error);

} // namespace WinSpool
