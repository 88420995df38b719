// Windows toasts. The WinRT interfaces used here are declared by hand (the few methods
// needed, in their ABI order), so only <windows.h>, <roapi.h> and <winstring.h> are needed.
#include "services/notification_toast_win.h"

#include <windows.h>
#include <roapi.h>
#include <shobjidl.h>
#include <winstring.h>

#include <string>

namespace {

// Calls go through the vtable by position: LoadXml must come straight after the IInspectable
// methods, and a method moved or inserted ahead of it would send the call to another function.
struct IXmlDocumentIO : IInspectable
{
    virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadXmlWithSettings(HSTRING xml, IInspectable *settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveToFileAsync(IInspectable *file, IInspectable **operation) = 0;
};

// Declares no methods because the code only queries it, releases it and hands it to Show.
struct IToastNotification : IInspectable
{
};

// Reached by QueryInterface from the notification; only put_Tag is called, and it must keep the
// first place.
struct IToastNotification2 : IInspectable
{
    virtual HRESULT STDMETHODCALLTYPE put_Tag(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Tag(HSTRING *value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Group(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Group(HSTRING *value) = 0;
};

// The content parameter is typed IInspectable, so the compiler cannot check that the caller passes
// the IXmlDocument pointer.
struct IToastNotificationFactory : IInspectable
{
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IInspectable *content, IToastNotification **value) = 0;
};

struct IToastNotifier : IInspectable
{
    virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification *notification) = 0;
};

// CreateToastNotifier is not called, but it holds the slot ahead of CreateToastNotifierWithId and
// so cannot be dropped.
struct IToastNotificationManagerStatics : IInspectable
{
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier **value) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING applicationId, IToastNotifier **value) = 0;
};

// Each IID must stay paired with the interface of the same name: the pointers come back through
// void **, so a mismatch would compile and then call through the wrong vtable.
const IID IID_IXmlDocumentIO = {0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
const IID IID_IXmlDocument = {0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
const IID IID_IToastNotification2 = {0x9dfb9fd1, 0x143a, 0x490e, {0x90, 0xbf, 0xb9, 0xfb, 0xa7, 0x13, 0x2d, 0xe7}};
const IID IID_IToastNotificationFactory = {0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
const IID IID_IToastNotificationManagerStatics = {0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};

// Owns one HSTRING.
class HString
{
public:
    // An empty text and a failed creation both leave null, which WinRT takes as the empty string,
    // so get() can be passed on either way.
    explicit HString(const std::wstring &text)
    {
        if (FAILED(WindowsCreateString(text.c_str(), static_cast<UINT32>(text.size()), &_value)))
            _value = nullptr;
    }
    ~HString()
    {
        if (_value)
            WindowsDeleteString(_value);
    }
    // A copy would delete the same HSTRING twice.
    HString(const HString &) = delete;
    HString &operator=(const HString &) = delete;
    HSTRING get() const { return _value; }

private:
    HSTRING _value = nullptr;
};

// Releases one COM pointer.
template<class T>
class Ref
{
public:
    Ref() = default;
    ~Ref()
    {
        if (_p)
            _p->Release();
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    // For out parameters. It does not release a pointer already held, so use it once, on an empty
    // Ref; the callee hands over a counted reference, which the destructor gives back.
    T **put() { return &_p; }
    void **putVoid() { return reinterpret_cast<void **>(&_p); }
    T *get() const { return _p; }
    T *operator->() const { return _p; }

private:
    T *_p = nullptr;
};

// Gives texts such as "Show: 0x80070005". The number takes 10 characters and a terminator, which
// fits the 16 of the buffer.
std::wstring hresultText(const wchar_t *step, HRESULT hr)
{
    wchar_t buffer[16];
    wsprintfW(buffer, L"0x%08lX", static_cast<unsigned long>(hr));
    return std::wstring(step) + L": " + buffer;
}

// Goes over the source once, so the ampersand of an inserted entity is not escaped again. The
// reserved size is only a minimum: a<b grows from 3 characters to 6.
std::wstring escapeXml(const std::wstring &text)
{
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// The size is in bytes and counts the terminator, as REG_SZ expects: "abc" is written as 4
// characters of 2 bytes, 8 in all.
bool setRegistryText(HKEY key, const wchar_t *name, const std::wstring &value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)))
           == ERROR_SUCCESS;
}

} // namespace

namespace WinToast {

// The picture's address and alternative text stand inside double quotes, which is why escapeXml
// must cover quotes as well as angle brackets.
std::wstring toastXml(const Toast &toast)
{
    return L"<toast><visual><binding template=\"ToastGeneric\">"
           L"<text>" + escapeXml(toast.title) + L"</text>"
           L"<text>" + escapeXml(toast.body) + L"</text>"
           L"<image placement=\"inline\" src=\"" + escapeXml(toast.imageUri) + L"\" alt=\"" + escapeXml(toast.imageAlt)
           + L"\" addImageQuery=\"" + (toast.imageQuery ? L"true" : L"false") + L"\"/>"
           L"</binding></visual></toast>";
}

// Can be repeated: RoInitialize reports success on a thread already in the same mode, the registry
// key is opened when it exists, and its values are written again. A failure leaves the earlier
// steps in place.
bool initialize(const std::wstring &appName, const std::wstring &appUserModelId, const std::wstring &activatorGuid,
                std::wstring &error)
{
    const HRESULT ro = RoInitialize(RO_INIT_MULTITHREADED);
    // RPC_E_CHANGED_MODE means that the thread was already initialised with the other threading
    // model; WinRT can be used there, so this is not a failure.
    if (FAILED(ro) && ro != RPC_E_CHANGED_MODE) {
        error = hresultText(L"RoInitialize", ro);
        return false;
    }
    // An unpackaged application is known to the notification platform by this key.
    const std::wstring path = L"Software\\Classes\\AppUserModelId\\" + appUserModelId;
    HKEY key = nullptr;
    // The key lies under the current user, so writing it needs no administrator rights.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS) {
        error = L"registro da identidade do aplicativo";
        return false;
    }
    // The activator is written only when the display name succeeded. The key is closed before the
    // result is looked at, so both outcomes close it.
    const bool ok = setRegistryText(key, L"DisplayName", appName) && setRegistryText(key, L"CustomActivator", activatorGuid);
    RegCloseKey(key);
    if (!ok) {
        error = L"registro da identidade do aplicativo";
        return false;
    }
    // The same identifier has to be given to show(), which creates its notifier with it.
    const HRESULT hr = SetCurrentProcessExplicitAppUserModelID(appUserModelId.c_str());
    if (FAILED(hr)) {
        error = hresultText(L"SetCurrentProcessExplicitAppUserModelID", hr);
        return false;
    }
    return true;
}

// Loads the XML into a document, wraps that in a notification, tags it and hands it to a notifier
// for the identity. Any step but the tagging ends the call on failure with its name and HRESULT in
// error; the local holders release what was obtained so far.
bool show(const std::wstring &appUserModelId, const Toast &toast, std::wstring &error)
{
    HString xmlClass(L"Windows.Data.Xml.Dom.XmlDocument");
    Ref<IInspectable> document;
    HRESULT hr = RoActivateInstance(xmlClass.get(), document.put());
    if (FAILED(hr)) {
        error = hresultText(L"XmlDocument", hr);
        return false;
    }
    Ref<IXmlDocumentIO> io;
    // The document is one object seen through two interfaces: this one loads the text, and
    // IXmlDocument below is what the notification factory takes.
    hr = document->QueryInterface(IID_IXmlDocumentIO, io.putVoid());
    if (FAILED(hr)) {
        error = hresultText(L"IXmlDocumentIO", hr);
        return false;
    }
    HString xml(toastXml(toast));
    // The text is parsed here, so a malformed toast fails at this step and not when it is shown.
    hr = io->LoadXml(xml.get());
    if (FAILED(hr)) {
        error = hresultText(L"LoadXml", hr);
        return false;
    }
    Ref<IInspectable> content;
    hr = document->QueryInterface(IID_IXmlDocument, content.putVoid());
    if (FAILED(hr)) {
        error = hresultText(L"IXmlDocument", hr);
        return false;
    }

    HString toastClass(L"Windows.UI.Notifications.ToastNotification");
    Ref<IToastNotificationFactory> factory;
    hr = RoGetActivationFactory(toastClass.get(), IID_IToastNotificationFactory, factory.putVoid());
    if (FAILED(hr)) {
        error = hresultText(L"ToastNotification", hr);
        return false;
    }
    Ref<IToastNotification> notification;
    hr = factory->CreateToastNotification(content.get(), notification.put());
    if (FAILED(hr)) {
        error = hresultText(L"CreateToastNotification", hr);
        return false;
    }
    Ref<IToastNotification2> tagged;
    // Tagging is optional: without this interface the toast is still shown, but it cannot replace
    // an earlier one. The tag is the id in decimal, "1" for id 1, and must be set before Show.
    if (SUCCEEDED(notification->QueryInterface(IID_IToastNotification2, tagged.putVoid()))) {
        HString tag(std::to_wstring(toast.id));
        tagged->put_Tag(tag.get());
    }

    HString managerClass(L"Windows.UI.Notifications.ToastNotificationManager");
    Ref<IToastNotificationManagerStatics> manager;
    hr = RoGetActivationFactory(managerClass.get(), IID_IToastNotificationManagerStatics, manager.putVoid());
    if (FAILED(hr)) {
        error = hresultText(L"ToastNotificationManager", hr);
        return false;
    }
    HString aumid(appUserModelId);
    Ref<IToastNotifier> notifier;
    // The identifier is given explicitly, so the notifier belongs to the identity that
    // initialize() registered.
    hr = manager->CreateToastNotifierWithId(aumid.get(), notifier.put());
    if (FAILED(hr)) {
        error = hresultText(L"CreateToastNotifierWithId", hr);
        return false;
    }
    hr = notifier->Show(notification.get());
    if (FAILED(hr)) {
        error = hresultText(L"Show", hr);
        return false;
    }
    return true;
}

} // namespace WinToast
