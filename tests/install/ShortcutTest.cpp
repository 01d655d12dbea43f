// Shortcuts written through the real shell link object and read back, and the
// COM calls of one CreateShortcut seen through a stand-in link object.
#include "ImportHook.h"
#include "InstallTestSupport.h"

#include "install/Install.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <process.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace
{

class Shortcut : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = FreshScratchFolder(L"cvnlinks");
        target = folder + L"\\Target App.exe";
        otherTarget = folder + L"\\Other Target.exe";
        WriteFileBytes(target, "MZ");
        WriteFileBytes(otherTarget, "MZ");
    }
    std::wstring folder, target, otherTarget;
};

// Everything a shortcut can carry besides its target, as the link object reads it.
struct LinkFields
{
    bool loaded = false;
    std::wstring target, arguments, workingDirectory, description, iconPath;
    int iconIndex = -1, showCommand = -1;
    WORD hotkey = 0xFFFF;
};

LinkFields ReadLink(const std::wstring& path)
{
    LinkFields fields;
    CoInitialize(NULL);
    IShellLinkW* link = NULL;
    IPersistFile* file = NULL;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   (void**)&link)) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ)))
    {
        wchar_t text[MAX_PATH];
        fields.loaded = true;
        text[0] = 0;
        link->GetPath(text, MAX_PATH, NULL, SLGP_RAWPATH);
        fields.target = text;
        text[0] = 0;
        link->GetArguments(text, MAX_PATH);
        fields.arguments = text;
        text[0] = 0;
        link->GetWorkingDirectory(text, MAX_PATH);
        fields.workingDirectory = text;
        text[0] = 0;
        link->GetDescription(text, MAX_PATH);
        fields.description = text;
        text[0] = 0;
        link->GetIconLocation(text, MAX_PATH, &fields.iconIndex);
        fields.iconPath = text;
        link->GetShowCmd(&fields.showCommand);
        link->GetHotkey(&fields.hotkey);
    }
    if (file)
        file->Release();
    if (link)
        link->Release();
    CoUninitialize();
    return fields;
}

TEST_F(Shortcut, SavedLinkOpensTheTargetAndCarriesNothingElse)
{
    std::wstring link = folder + L"\\Corvane Ver.1.0.0.lnk";
    ASSERT_EQ(1, CreateShortcut(link.c_str(), target.c_str()));
    ASSERT_TRUE(Exists(link));
    LinkFields fields = ReadLink(link);
    ASSERT_TRUE(fields.loaded);
    EXPECT_EQ(target, fields.target);
    EXPECT_EQ(L"", fields.arguments);
    EXPECT_EQ(L"", fields.workingDirectory);
    EXPECT_EQ(L"", fields.description);
    EXPECT_EQ(L"", fields.iconPath);
    EXPECT_EQ(0, fields.iconIndex);
    EXPECT_EQ(SW_SHOWNORMAL, fields.showCommand);
    EXPECT_EQ(0, fields.hotkey);
}

TEST_F(Shortcut, ALinkInAMissingFolderGivesZeroAndNoFile)
{
    std::wstring link = folder + L"\\No Such Folder\\Corvane Ver.1.0.0.lnk";
    EXPECT_EQ(0, CreateShortcut(link.c_str(), target.c_str()));
    EXPECT_FALSE(Exists(link));
    EXPECT_FALSE(Exists(folder + L"\\No Such Folder"));
}

TEST_F(Shortcut, CallsInARowEachWriteTheirOwnLinkAndOverwrite)
{
    std::wstring programs = folder + L"\\Programs.lnk";
    std::wstring desktop = folder + L"\\Desktop.lnk";
    ASSERT_EQ(1, CreateShortcut(programs.c_str(), target.c_str()));
    ASSERT_EQ(1, CreateShortcut(desktop.c_str(), target.c_str()));
    EXPECT_EQ(target, ShortcutTarget(programs));
    EXPECT_EQ(target, ShortcutTarget(desktop));
    // Over an existing link, Save decides alone.
    ASSERT_EQ(1, CreateShortcut(desktop.c_str(), otherTarget.c_str()));
    EXPECT_EQ(otherTarget, ShortcutTarget(desktop));
    EXPECT_EQ(target, ShortcutTarget(programs));
}

TEST_F(Shortcut, ALinkPathTakenByAFolderGivesZero)
{
    std::wstring link = folder + L"\\Taken.lnk";
    ASSERT_TRUE(CreateDirectoryW(link.c_str(), NULL));
    EXPECT_EQ(0, CreateShortcut(link.c_str(), target.c_str()));
    EXPECT_TRUE(IsFolder(link));
}

// What COM looks like on a thread after one CreateShortcut call.
struct ApartmentCase
{
    bool callerInMta; // otherwise COM is not initialised by the caller
    std::wstring link, target;
    int result;
    HRESULT reinitialise; // CoInitializeEx(MTA) after the call
};

unsigned __stdcall ApartmentThread(void* argument)
{
    ApartmentCase* item = (ApartmentCase*)argument;
    bool initialised = false;
    if (item->callerInMta)
        initialised = SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED));
    item->result = CreateShortcut(item->link.c_str(), item->target.c_str());
    item->reinitialise = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (SUCCEEDED(item->reinitialise))
        CoUninitialize();
    if (initialised)
        CoUninitialize();
    return 0;
}

TEST_F(Shortcut, EachCallLeavesTheThreadsApartmentAsItFoundIt)
{
    ApartmentCase fresh = {false, folder + L"\\Fresh.lnk", target, -1, E_FAIL};
    ApartmentCase multithreaded = {true, folder + L"\\Mta.lnk", target, -1, E_FAIL};
    for (ApartmentCase* item : {&fresh, &multithreaded})
    {
        HANDLE thread = (HANDLE)_beginthreadex(NULL, 0, ApartmentThread, item, 0, NULL);
        ASSERT_NE((HANDLE)NULL, thread);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    // No COM left behind: the thread may enter any apartment afterwards.
    EXPECT_EQ(1, fresh.result);
    EXPECT_EQ(S_OK, fresh.reinitialise);
    EXPECT_EQ(target, ShortcutTarget(fresh.link));
    // The caller's multithreaded apartment is still entered (S_FALSE), not torn down.
    EXPECT_EQ(S_FALSE, multithreaded.reinitialise);
    if (multithreaded.result == 1)
    {
        EXPECT_EQ(target, ShortcutTarget(multithreaded.link));
    }
}

// A stand-in shell link object that logs every call made on it.
std::vector<std::string> Events;
struct Outcomes
{
    HRESULT create, setPath, queryFile, save;
};
Outcomes Planned;
int References = 0;

class FakeFile : public IPersistFile
{
  public:
    IUnknown* owner = NULL;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return owner->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return ++References;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        Events.push_back("Release IPersistFile");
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
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override
    {
        return Unexpected("Load");
    }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR name, WINBOOL remember) override
    {
        Events.push_back("Save " + Narrow(name) + (remember == TRUE ? " remember" : " forget"));
        return Planned.save;
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override
    {
        return Unexpected("SaveCompleted");
    }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override
    {
        return Unexpected("GetCurFile");
    }

    static std::string Narrow(const wchar_t* text)
    {
        std::string narrow;
        for (; text && *text; ++text)
            narrow += (char)*text;
        return narrow;
    }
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
        if (IsEqualGUID(iid, IID_IPersistFile))
        {
            Events.push_back("QueryInterface IPersistFile");
            if (Planned.queryFile != S_OK)
                return Planned.queryFile;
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

FakeLink* TheLink = NULL;
ImportHook* InitialiseHook = NULL;
ImportHook* UninitialiseHook = NULL;

HRESULT WINAPI FakeCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID iid,
                                  LPVOID* out)
{
    bool shellLink = IsEqualGUID(classId, CLSID_ShellLink) && IsEqualGUID(iid, IID_IShellLinkW);
    Events.push_back(std::string("CoCreateInstance") + (shellLink ? " ShellLink" : " other") +
                     (outer == NULL ? "" : " outer") +
                     (context == CLSCTX_INPROC_SERVER ? " inproc" : " other-context"));
    *out = NULL;
    if (Planned.create != S_OK)
        return Planned.create;
    TheLink->AddRef();
    *out = static_cast<IShellLinkW*>(TheLink);
    return S_OK;
}

HRESULT WINAPI LoggedInitialise(LPVOID reserved)
{
    Events.push_back(reserved == NULL ? "CoInitialize" : "CoInitialize reserved");
    return ((HRESULT(WINAPI*)(LPVOID))InitialiseHook->Original())(reserved);
}

void WINAPI LoggedUninitialise()
{
    Events.push_back("CoUninitialize");
    ((void(WINAPI*)())UninitialiseHook->Original())();
}

struct ComCase
{
    const char* name;
    Outcomes outcomes;
    int result;
    std::vector<std::string> events;
};

TEST(ShortcutCom, CallsReleasesAndResultForEachOutcome)
{
    const std::string create = "CoCreateInstance ShellLink inproc";
    const std::string setPath = "SetPath C:\\Target.exe";
    const std::string query = "QueryInterface IPersistFile";
    const std::string save = "Save C:\\Links\\Corvane.lnk remember";
    const ComCase cases[] = {
        {"all succeed",
         {S_OK, S_OK, S_OK, S_OK},
         1,
         {"CoInitialize", create, setPath, query, save, "Release IPersistFile",
          "Release IShellLinkW", "CoUninitialize"}},
        {"no link object",
         {REGDB_E_CLASSNOTREG, S_OK, S_OK, S_OK},
         0,
         {"CoInitialize", create, "CoUninitialize"}},
        {"target refused",
         {S_OK, E_INVALIDARG, S_OK, S_OK},
         1,
         {"CoInitialize", create, setPath, query, save, "Release IPersistFile",
          "Release IShellLinkW", "CoUninitialize"}},
        {"no persist interface",
         {S_OK, S_OK, E_NOINTERFACE, S_OK},
         0,
         {"CoInitialize", create, setPath, query, "Release IShellLinkW", "CoUninitialize"}},
        {"save refused",
         {S_OK, S_OK, S_OK, E_ACCESSDENIED},
         0,
         {"CoInitialize", create, setPath, query, save, "Release IPersistFile",
          "Release IShellLinkW", "CoUninitialize"}},
        {"save not S_OK",
         {S_OK, S_OK, S_OK, S_FALSE},
         0,
         {"CoInitialize", create, setPath, query, save, "Release IPersistFile",
          "Release IShellLinkW", "CoUninitialize"}},
    };
    for (const ComCase& item : cases)
    {
        FakeLink link;
        TheLink = &link;
        Planned = item.outcomes;
        References = 0;
        Events.clear();
        ImportHook initialise("ole32.dll", "CoInitialize", (void*)LoggedInitialise);
        ImportHook uninitialise("ole32.dll", "CoUninitialize", (void*)LoggedUninitialise);
        InitialiseHook = &initialise;
        UninitialiseHook = &uninitialise;
        ImportHook creation("ole32.dll", "CoCreateInstance", (void*)FakeCreateInstance);
        ASSERT_TRUE(initialise.Installed() && uninitialise.Installed() && creation.Installed());

        int result = CreateShortcut(L"C:\\Links\\Corvane.lnk", L"C:\\Target.exe");

        EXPECT_EQ(item.result, result) << item.name;
        EXPECT_EQ(item.events, Events) << item.name;
        EXPECT_EQ(0, References) << item.name << ": every reference is released";
    }
}

} // namespace
