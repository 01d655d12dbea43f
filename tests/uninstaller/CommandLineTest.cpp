// The uninstaller's command-line check, in this process: one table of command lines,
// each with the program's own location and whether it must be accepted.
#include "uninstaller/Uninstaller.h"

#include "common/Owned.h"
#include "harness/Driver.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include "corvane_identity.h"

namespace
{

// Runs CheckCommandLine on made-up command lines, with the program's own path and the Program
// Files folder passed in, so nothing has to be installed. The rows cover two accepted forms: the
// installed uninstaller, with three fields after the program, and its copy, with a fourth that
// names a process handle. An accepted line must fill the UninstallRequest with the product's own
// names; a refused one must return 0 and leave phase, folder and title empty. A second test checks
// the titles that each language composes.
const wchar_t ProgramFilesFolder[] = L"C:\\Program Files";
const wchar_t InstalledPath[] =
    L"C:\\Program Files\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\Uninst.exe";
// Lies outside ProgramFilesFolder; the table expects this location to be accepted only together
// with a valid hand-over field.
const wchar_t CopyPath[] = L"C:\\users\\someone\\Temp\\cvu1A.tmp\\Uninst.exe";
const wchar_t InstallFolderPath[] = L"C:\\Program Files\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W;
// The three fields are joined differently: the key has the TOLVA_ prefix, the title a blank before
// the version tag, the folder neither. One therefore cannot pass for another.
const wchar_t Key[] = L"TOLVA_Corvane" CORVANE_VERSION_TAG_W;
const wchar_t Title[] = L"Corvane " CORVANE_VERSION_TAG_W;
const wchar_t Folder[] = L"Corvane" CORVANE_VERSION_TAG_W;

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = (wchar_t)towlower(c);
    return text;
}

// The registered form: program, key, title, folder, each quoted.
std::wstring Registered(const std::wstring& key = Key, const std::wstring& title = Title,
                        const std::wstring& folder = Folder)
{
    // The program field is InstalledPath even in rows whose ownPath is another location.
    return Quoted(InstalledPath) + L" " + Quoted(key) + L" " + Quoted(title) + L" " +
           Quoted(folder);
}

// A handle of this process that GetExitCodeProcess accepts.
OwnedHandle OwnProcess()
{
    OwnedHandle process;
    // GetCurrentProcess gives a pseudo-handle, not an entry in the handle table. Duplicating it
    // gives a real handle whose value can be written into a command line, with the query right
    // that GetExitCodeProcess needs.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                         process.Receive(), SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, 0))
        return OwnedHandle();
    return process;
}

std::wstring HandOver(HANDLE handle)
{
    // Windows handles have only 32 significant bits, so the cast loses nothing in a 64-bit
    // program. The number is written in decimal: handle 0x1A4 becomes 420 after the prefix.
    return std::wstring(HANDOVER_PREFIX) + std::to_wstring((unsigned long)(ULONG_PTR)handle);
}

struct Case
{
    const char* name;
    std::wstring commandLine;
    // Where the check is told that the program runs from. The row only points to the text, so the
    // string behind it must outlive the table, as ownInOtherCase does.
    const wchar_t* ownPath;
    // Also the expected verdict, so the phase constants used for accepted rows must not be 0.
    int phase; // 0: refused
};

TEST(UninstallCommandLine, EachFieldIsCheckedBeforeAnythingIsTouched)
{
    // One handle that GetExitCodeProcess accepts, and one that it refuses.
    OwnedHandle process = OwnProcess(), event(CreateEventW(NULL, TRUE, FALSE, NULL));
    ASSERT_TRUE(process.IsHeld());
    // Without a real event its row would hand over 0 and merely repeat the row for handle 0,
    // instead of showing that an open handle of the wrong kind is refused.
    ASSERT_TRUE(event.IsHeld());
    // Folders and file name differ in case from InstalledPath while the fields keep theirs: the
    // location is compared without regard to case, whereas the key must match exactly.
    const std::wstring ownInOtherCase =
        L"C:\\PROGRAM FILES\\tolva\\" + Lower(Folder) + L"\\UNINST.EXE";
    wchar_t english[TITLE_CHARS], japanese[TITLE_CHARS];
    // Composed from the string table rather than taken from Title, so the rows using them show
    // that the check accepts what each language really yields.
    ASSERT_NE(0, ComposeProductTitleIn(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), english));
    ASSERT_NE(0, ComposeProductTitleIn(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), japanese));
    const std::wstring longText(300, L'C');
    // Ends with a blank, so that a row can append its fourth field directly.
    const std::wstring copyFields =
        Quoted(CopyPath) + L" " + Quoted(Key) + L" " + Quoted(Title) + L" " + Quoted(Folder) + L" ";
    // Many refused rows change an accepted form in one respect, so a failure points at one rule.
    // The over-long rows begin with the right value, so comparing only a prefix would let them
    // through. In the unquoted row the blank inside the title splits it in two, which makes four
    // fields after the program where the installed form has three.
    const Case cases[] = {
        {"registered form, English title", Registered(Key, english), InstalledPath, InstalledPhase},
        {"registered form, Japanese title", Registered(Key, japanese), InstalledPath,
         InstalledPhase},
        {"own folder in other letter case", Registered(), ownInOtherCase.c_str(), InstalledPhase},
        {"program field is not consulted",
         Quoted(L"D:\\elsewhere\\x.exe") + L" " + Quoted(Key) + L" " + Quoted(Title) + L" " +
             Quoted(Folder),
         InstalledPath, InstalledPhase},
        {"wrong key", Registered(L"TOLVA_CorvaneVer.1.0.1"), InstalledPath, 0},
        {"key in other letter case", Registered(Lower(Key)), InstalledPath, 0},
        {"empty key", Registered(L""), InstalledPath, 0},
        {"over-long key", Registered(Key + longText), InstalledPath, 0},
        {"title without version", Registered(Key, L"Corvane"), InstalledPath, 0},
        {"title with a blank after it", Registered(Key, L"Corvane " CORVANE_VERSION_TAG_W L" "),
         InstalledPath, 0},
        {"empty title", Registered(Key, L""), InstalledPath, 0},
        {"a path as title",
         Registered(Key, L"C:\\Windows\\System32\\Corvane " CORVANE_VERSION_TAG_W), InstalledPath,
         0},
        {"a relative path as title", Registered(Key, L"..\\..\\Corvane " CORVANE_VERSION_TAG_W),
         InstalledPath, 0},
        {"over-long title", Registered(Key, Title + longText), InstalledPath, 0},
        {"wrong folder", Registered(Key, Title, L"CorvaneVer.1.0.1"), InstalledPath, 0},
        {"folder ..", Registered(Key, Title, L".."), InstalledPath, 0},
        {"folder with ..", Registered(Key, Title, L"..\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W),
         InstalledPath, 0},
        {"folder then ..", Registered(Key, Title, L"Corvane" CORVANE_VERSION_TAG_W L"\\.."),
         InstalledPath, 0},
        {"empty folder", Registered(Key, Title, L""), InstalledPath, 0},
        {"over-long folder", Registered(Key, Title, Folder + std::wstring(5000, L'x')),
         InstalledPath, 0},
        {"no fields", Quoted(InstalledPath), InstalledPath, 0},
        {"two fields", Quoted(InstalledPath) + L" " + Quoted(Key) + L" " + Quoted(Title),
         InstalledPath, 0},
        {"a fourth field", Registered() + L" extra", InstalledPath, 0},
        {"unquoted title splits into more fields",
         Quoted(InstalledPath) + L" " + Key + L" " + Title + L" " + Folder, InstalledPath, 0},
        {"sits in another folder of the maker", Registered(Key, Title, L"Other"),
         L"C:\\Program Files\\TOLVA\\Other\\Uninst.exe", 0},
        {"sits in a download folder", Registered(), L"C:\\users\\someone\\Downloads\\Uninst.exe",
         0},
        {"sits under another Program Files", Registered(),
         L"D:\\Program Files\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\Uninst.exe", 0},
        {"copy with its hand-over", copyFields + HandOver(process.Get()), CopyPath, CopyPhase},
        {"copy without hand-over",
         Quoted(CopyPath) + L" " + Quoted(Key) + L" " + Quoted(Title) + L" " + Quoted(Folder),
         CopyPath, 0},
        {"hand-over to the installed one", Registered() + L" " + HandOver(process.Get()),
         InstalledPath, 0},
        {"hand-over without number", copyFields + HANDOVER_PREFIX, CopyPath, 0},
        {"hand-over with letters", copyFields + HANDOVER_PREFIX + L"12x", CopyPath, 0},
        {"hand-over of handle 0", copyFields + HANDOVER_PREFIX + L"0", CopyPath, 0},
        {"hand-over of no handle", copyFields + HANDOVER_PREFIX + L"99999996", CopyPath, 0},
        {"hand-over of an event", copyFields + HandOver(event.Get()), CopyPath, 0},
        {"hand-over under another name", copyFields + L"/wait=1", CopyPath, 0},
        {"copy with a wrong key",
         Quoted(CopyPath) + L" " + Quoted(L"TOLVA_Other") + L" " + Quoted(Title) + L" " +
             Quoted(Folder) + L" " + HandOver(process.Get()),
         CopyPath, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UninstallRequest request;
        // Filled with junk so that a refused row proves the check itself clears the fields: with
        // 0x5A in every byte, phase starts as 0x5A5A5A5A and no character is a terminator.
        FillMemory(&request, sizeof(request), 0x5A);
        int accepted =
            CheckCommandLine(c.commandLine.c_str(), c.ownPath, ProgramFilesFolder, &request);
        if (c.phase == 0)
        {
            EXPECT_EQ(0, accepted);
            // The request must be emptied as well as refused, so that no folder or title is left
            // in it to act on.
            EXPECT_EQ(0, request.phase);
            EXPECT_EQ(L'\0', request.installFolder[0]);
            EXPECT_EQ(L'\0', request.title[0]);
            continue;
        }
        // A failed ASSERT leaves the whole test, so the rows after a wrongly refused one do not
        // run; the EXPECT checks let the loop go on.
        ASSERT_NE(0, accepted);
        EXPECT_EQ(c.phase, request.phase);
        EXPECT_STREQ(Title, request.title);
        EXPECT_STREQ(ProgramFilesFolder, request.programFiles);
        // Derived from the product's names, whatever the program field or the case says.
        EXPECT_STREQ(InstallFolderPath, request.installFolder);
        // For the copy, the number must come back from the text as the very handle that was
        // written. For the installed form the field must be NULL, which also shows that the junk
        // was overwritten.
        EXPECT_EQ(c.phase == CopyPhase ? process.Get() : NULL, request.installedProcess);
    }
}

TEST(UninstallCommandLine, BothLanguagesComposeTheProductTitle)
{
    wchar_t title[TITLE_CHARS];
    ASSERT_NE(0, ComposeProductTitleIn(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), title));
    EXPECT_STREQ(Title, title);
    ASSERT_NE(0, ComposeProductTitleIn(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), title));
    EXPECT_STREQ(Title, title);
    // A language the table does not hold gives no title, so it accepts none.
    EXPECT_EQ(0, ComposeProductTitleIn(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), title));
    // The buffer still held the Japanese title before this call, so an empty string shows that a
    // failure clears it instead of leaving the earlier text.
    EXPECT_EQ(L'\0', title[0]);
}

} // namespace
