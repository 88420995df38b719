// Raw print jobs through the Windows print spooler.
#include "platform/spooler_win.h"

#include <windows.h>
#include <winspool.h>

namespace WinSpool {

namespace {

// Builds "what: system message", or for a code without a text something like "StartDocPrinter:
// erro 5000". Call it right after the failing function, before another call can replace the
// thread's last error.
std::wstring lastErrorText(const wchar_t *what)
{
    const DWORD code = GetLastError();
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast of a pointer to the pointer; LocalFree below releases it.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::wstring text = what;
    text += L": ";
    if (length && buffer) {
        std::wstring message(buffer, length);
        // System messages usually end in a line break, which would split the error text.
        while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
            message.pop_back();
        text += message;
    } else {
        text += L"erro " + std::to_wstring(code);
    }
    if (buffer)
        LocalFree(buffer);
    return text;
}

// Closes the printer handle however the job ends.
struct PrinterHandle
{
    // Stays null when OpenPrinterW fails, and the destructor then closes nothing.
    HANDLE handle = nullptr;
    ~PrinterHandle()
    {
        if (handle)
            ClosePrinter(handle);
    }
};

} // namespace

bool listPrinters(std::vector<Printer> &printers, std::wstring &error)
{
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD returned = 0;
    // Called without a buffer just to learn the size in bytes, so its failure is expected. A size
    // of zero means either no printers or a real error, told apart by the last error.
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &returned);
    if (needed == 0) {
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER || GetLastError() == ERROR_SUCCESS)
            return true;
        error = lastErrorText(L"EnumPrinters");
        return false;
    }
    // Holds the records and also the strings they point to, so it must outlive the loop; each
    // Printer takes its own copies.
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(flags, nullptr, 2, buffer.data(), needed, &needed, &returned)) {
        error = lastErrorText(L"EnumPrinters");
        return false;
    }
    const auto *info = reinterpret_cast<const PRINTER_INFO_2W *>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        Printer printer;
        printer.name = info[i].pPrinterName ? info[i].pPrinterName : L"";
        printer.port = info[i].pPortName ? info[i].pPortName : L"";
        printer.driver = info[i].pDriverName ? info[i].pDriverName : L"";
        // Offline either because the spooler reports that status or because the queue is set to
        // work offline.
        printer.offline = (info[i].Status & PRINTER_STATUS_OFFLINE) != 0
            || (info[i].Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0;
        printers.push_back(printer);
    }
    return true;
}

bool writeRaw(const std::wstring &printer, const std::string &data, const std::wstring &document,
              std::wstring &error)
{
    PrinterHandle h;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h.handle, nullptr)) {
        error = lastErrorText(L"OpenPrinter");
        return false;
    }
    DOC_INFO_1W info{};
    info.pDocName = const_cast<LPWSTR>(document.c_str());
    info.pOutputFile = nullptr;
    // RAW makes the spooler pass the bytes on without the driver rendering them.
    info.pDatatype = const_cast<LPWSTR>(L"RAW");
    if (StartDocPrinterW(h.handle, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
        error = lastErrorText(L"StartDocPrinter");
        return false;
    }
    bool ok = StartPagePrinter(h.handle) != 0;
    if (!ok)
        error = lastErrorText(L"StartPagePrinter");
    size_t sent = 0;
    while (ok && sent < data.size()) {
        DWORD written = 0;
        // At most 65536 bytes go out per call: 150000 bytes are offered as 65536, 65536 and 18928
        // when each write is taken whole.
        const DWORD chunk = static_cast<DWORD>(data.size() - sent > 0x10000 ? 0x10000 : data.size() - sent);
        // A successful call that takes nothing counts as a failure, otherwise the loop would never
        // end. A partial write is fine: the next chunk starts after the bytes taken.
        if (!WritePrinter(h.handle, const_cast<char *>(data.data() + sent), chunk, &written) || written == 0) {
            error = lastErrorText(L"WritePrinter");
            ok = false;
        }
        sent += written;
    }
    // The page and the document are ended even after a failed write, but their errors are recorded
    // only while ok holds, so the first message is the one reported.
    if (!EndPagePrinter(h.handle) && ok) {
        error = lastErrorText(L"EndPagePrinter");
        ok = false;
    }
    if (!EndDocPrinter(h.handle) && ok) {
        error = lastErrorText(L"EndDocPrinter");
        ok = false;
    }
    return ok;
}

} // namespace WinSpool
