// The COM calls of one CreateShortcut, seen through a stand-in link object.
#include "ImportHook.h"

#include "harness/Driver.h"

#include "install/Install.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// A stand-in shell link object that logs every call made on it.
std::vector<std::string> Events;
// The answers planned for one run, in the order the calls are made. Case rows fill them by
// position: {S_OK, E_INVALIDARG, S_OK, S_OK} makes only SetPath fail.
struct Outcomes
{
    HRESULT create, setPath, queryFile, save;
};
Outcomes Planned;
// One count for both interfaces of the fake object. A full run goes to 1 at creation, 2 at
// QueryInterface, then back to 0 through the two releases.
int References = 0;

// The stream-saving side of the fake link. It lives inside a FakeLink and shares its reference
// count.
class FakeFile : public IPersistStream
{
  public:
    IUnknown* owner = NULL;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // COM expects the interfaces of one object to answer alike, so the query goes to the
        // owning link.
        return owner->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return ++References;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Releases are logged by interface, since the shared count alone could not tell which
        // pointer was released. Reaching zero deletes nothing: the object is a local of the test.
        Events.push_back("Release IPersistStream");
        return --References;
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override
    {
        return Unexpected("GetClassID");
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override
    {
        return Unexpected("IsDirty");
    }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override
    {
        return Unexpected("Load");
    }
    // Writes the bytes a link would be made of, then answers as planned.
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, WINBOOL clearDirty) override
    {
        // The flag becomes part of the event text, so a save that passes anything but TRUE logs
        // "keep" and fails the comparison with "Save stream clear".
        Events.push_back(std::string("Save stream") + (clearDirty == TRUE ? " clear" : " keep"));
        ULONG written = 0;
        // Written even when the planned answer is a failure, so those cases show that bytes
        // already in the stream stay out of the link file. The size less one drops the closing
        // zero but keeps the zeros inside.
        stream->Write(SavedBytes, sizeof(SavedBytes) - 1, &written);
        return Planned.save;
    }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override
    {
        return Unexpected("GetSizeMax");
    }

    static constexpr char SavedBytes[] = "L\0\0\0 a link's bytes";
    // Cuts each character to one byte, which is enough for the ASCII paths used here; a null
    // pointer gives an empty string.
    static std::string Narrow(const wchar_t* text)
    {
        std::string narrow;
        for (; text && *text; ++text)
            narrow += (char)*text;
        return narrow;
    }
    // The log entry matters more than the error code: even if the caller ignores E_NOTIMPL, the
    // extra event matches no expected list and the test fails.
    static HRESULT Unexpected(const char* name)
    {
        Events.push_back(std::string("unexpected ") + name);
        return E_NOTIMPL;
    }
};

class FakeLink : public IShellLinkW
{
  public:
    FakeFile file;
    FakeLink()
    {
        file.owner = this;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = NULL;
        // IPersistStream is the one interface handed out. A request for another, IPersistFile
        // included, logs an event that no case expects.
        if (IsEqualGUID(iid, IID_IPersistStream))
        {
            Events.push_back("QueryInterface IPersistStream");
            if (Planned.queryFile != S_OK)
                return Planned.queryFile;
            // The caller receives its own reference and must release it; the refusal above returns
            // before this, so nothing is owed then.
            file.AddRef();
            *out = &file;
            return S_OK;
        }
        Events.push_back("QueryInterface other");
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return ++References;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        Events.push_back("Release IShellLinkW");
        return --References;
    }
    HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR path) override
    {
        Events.push_back("SetPath " + FakeFile::Narrow(path));
        return Planned.setPath;
    }
// Fills in the remaining pure virtual methods so that FakeLink can be instantiated; the method's
// name is turned into text for the log.
#define UNEXPECTED(name, ...)                                                                      \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override                                           \
    {                                                                                              \
        return FakeFile::Unexpected(#name);                                                        \
    }
    UNEXPECTED(GetPath, LPWSTR, int, WIN32_FIND_DATAW*, DWORD)
    UNEXPECTED(GetIDList, PIDLIST_ABSOLUTE*)
    UNEXPECTED(SetIDList, PCIDLIST_ABSOLUTE)
    UNEXPECTED(GetDescription, LPWSTR, int)
    UNEXPECTED(SetDescription, LPCWSTR)
    UNEXPECTED(GetWorkingDirectory, LPWSTR, int)
    UNEXPECTED(SetWorkingDirectory, LPCWSTR)
    UNEXPECTED(GetArguments, LPWSTR, int)
    UNEXPECTED(SetArguments, LPCWSTR)
    UNEXPECTED(GetHotkey, WORD*)
    UNEXPECTED(SetHotkey, WORD)
    UNEXPECTED(GetShowCmd, int*)
    UNEXPECTED(SetShowCmd, int)
    UNEXPECTED(GetIconLocation, LPWSTR, int, int*)
    UNEXPECTED(SetIconLocation, LPCWSTR, int)
    UNEXPECTED(SetRelativePath, LPCWSTR, DWORD)
    UNEXPECTED(Resolve, HWND, DWORD)
#undef UNEXPECTED
};

// The link that FakeCreateInstance hands out. The test points it at a new local object on each
// pass.
FakeLink* TheLink = NULL;
ImportHook* InitialiseHook = NULL;
ImportHook* UninitialiseHook = NULL;

HRESULT WINAPI FakeCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID iid,
                                  LPVOID* out)
{
    // Class, interface, outer object and context all go into the event text, so a difference in
    // one of them changes the string and fails the comparison.
    bool shellLink = IsEqualGUID(classId, CLSID_ShellLink) && IsEqualGUID(iid, IID_IShellLinkW);
    Events.push_back(std::string("CoCreateInstance") + (shellLink ? " ShellLink" : " other") +
                     (outer == NULL ? "" : " outer") +
                     (context == CLSCTX_INPROC_SERVER ? " inproc" : " other-context"));
    *out = NULL;
    // A refused creation leaves the output NULL and takes no reference, so no release is expected.
    if (Planned.create != S_OK)
        return Planned.create;
    TheLink->AddRef();
    *out = static_cast<IShellLinkW*>(TheLink);
    return S_OK;
}

HRESULT WINAPI LoggedInitialise(LPVOID reserved)
{
    Events.push_back(reserved == NULL ? "CoInitialize" : "CoInitialize reserved");
    // Passed on to the real function, unlike CoCreateInstance, so COM really is initialised on the
    // test's thread.
    return ((HRESULT(WINAPI*)(LPVOID))InitialiseHook->Original())(reserved);
}

void WINAPI LoggedUninitialise()
{
    Events.push_back("CoUninitialize");
    ((void(WINAPI*)())UninitialiseHook->Original())();
}

// Takes a copy, so sorting leaves Events in call order for the position checks that follow.
std::vector<std::string> Sorted(std::vector<std::string> events)
{
    std::sort(events.begin(), events.end());
    return events;
}

// Where `event` is among `events`; past the end when it is not there.
size_t Position(const std::vector<std::string>& events, const std::string& event)
{
    return std::find(events.begin(), events.end(), event) - events.begin();
}

// One row of the table: the planned answers, the value CreateShortcut must return and the events
// it must cause, where repeats count.
struct ComCase
{
    const char* name;
    Outcomes outcomes;
    int result;
    std::vector<std::string> events;
};

// Each outcome with a fresh link path and with a file already there: what the link
// object saved reaches the file through the held handle only when every call
// succeeded; otherwise a new file goes again and an existing one keeps its bytes.
TEST(ShortcutCom, CallsReleasesAndResultForEachOutcome)
{
    // These must match the text the fakes build, character for character.
    const std::string create = "CoCreateInstance ShellLink inproc";
    const std::string setPath = "SetPath C:\\Target.exe";
    const std::string query = "QueryInterface IPersistStream";
    const std::string save = "Save stream clear";
    // Every call made, each reference released.
    const std::vector<std::string> all = {
        "CoInitialize",        create,          setPath, query, save, "Release IPersistStream",
        "Release IShellLinkW", "CoUninitialize"};
    // Two rows are easy to misread. A refused target still expects 1 and the full list of calls,
    // because a SetPath failure does not stop the shortcut. A save that answers S_FALSE expects 0,
    // although S_FALSE is a success code in COM: only S_OK counts.
    const ComCase cases[] = {
        {"all succeed", {S_OK, S_OK, S_OK, S_OK}, 1, all},
        {"no link object",
         {REGDB_E_CLASSNOTREG, S_OK, S_OK, S_OK},
         0,
         {"CoInitialize", create, "CoUninitialize"}},
        {"target refused", {S_OK, E_INVALIDARG, S_OK, S_OK}, 1, all},
        {"no persist interface",
         {S_OK, S_OK, E_NOINTERFACE, S_OK},
         0,
         {"CoInitialize", create, setPath, query, "Release IShellLinkW", "CoUninitialize"}},
        {"save refused", {S_OK, S_OK, S_OK, E_ACCESSDENIED}, 0, all},
        {"save not S_OK", {S_OK, S_OK, S_OK, S_FALSE}, 0, all},
    };
    const std::wstring folder = driver::ScratchFolder() + L"\\links";
    CreateDirectoryW(folder.c_str(), NULL);
    const std::wstring linkPath = folder + L"\\Corvane.lnk";
    // The length is given because the bytes contain zeros; built from the pointer alone, the
    // string would end after "L".
    const std::string saved(FakeFile::SavedBytes, sizeof(FakeFile::SavedBytes) - 1);
    for (const ComCase& item : cases)
    {
        for (bool existing : {false, true})
        {
            SCOPED_TRACE(std::string(item.name) + (existing ? ", over a file" : ", new"));
            // Clears what the previous pass left, so the "new" variant really starts without a
            // file.
            DeleteFileW(linkPath.c_str());
            if (existing)
            {
                ASSERT_TRUE(driver::WriteWholeFile(linkPath, "old link"));
            }
            FakeLink link;
            // The fakes read these globals, so they are set afresh before CreateShortcut runs;
            // leftover events or references would be counted against this case.
            TheLink = &link;
            Planned = item.outcomes;
            References = 0;
            Events.clear();
            ImportHook initialise("ole32.dll", "CoInitialize", (void*)LoggedInitialise);
            ImportHook uninitialise("ole32.dll", "CoUninitialize", (void*)LoggedUninitialise);
            // Must be set before the call below, because the logging functions go through these
            // pointers to reach the real ones.
            InitialiseHook = &initialise;
            UninitialiseHook = &uninitialise;
            ImportHook creation("ole32.dll", "CoCreateInstance", (void*)FakeCreateInstance);
            ASSERT_TRUE(initialise.Installed() && uninitialise.Installed() && creation.Installed());

            int result = CreateShortcut(linkPath.c_str(), L"C:\\Target.exe");

            EXPECT_EQ(item.result, result);
            // The calls made, each as often as planned; of their order only what the
            // link depends on: COM is initialised around them all, and the target is set
            // before the link is saved.
            EXPECT_EQ(Sorted(item.events), Sorted(Events));
            // Stops here when nothing was logged, as front() and back() on an empty vector are
            // undefined.
            ASSERT_FALSE(Events.empty());
            EXPECT_EQ("CoInitialize", Events.front());
            EXPECT_EQ("CoUninitialize", Events.back());
            // Two cases end before saving. Position then gives the size of the list, so there is
            // no order to check.
            if (Position(Events, save) < Events.size())
            {
                EXPECT_LT(Position(Events, setPath), Position(Events, save));
            }
            EXPECT_EQ(0, References) << "every reference is released";
            std::string bytes;
            bool present = driver::ReadWholeFile(linkPath, bytes);
            if (item.result == 1)
                EXPECT_EQ(saved, bytes);
            else if (existing)
                EXPECT_EQ("old link", bytes);
            else
                EXPECT_FALSE(present) << "a link that could not be written is not left empty";
        }
    }
}

} // namespace
