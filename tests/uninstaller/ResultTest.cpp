// Each way a run of the uninstaller can end, as its one result notes it: the exit code
// the process ends with and the closing box it shows. A copy that died before ending
// the installed process hands on its own code and shows nothing more here.
#include "uninstaller/Uninstaller.h"

#include "ApiHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "corvane_identity.h"

namespace
{

const wchar_t Title[] = L"Corvane " CORVANE_VERSION_TAG_W;
const wchar_t Waiting[] = L"C:\\Program Files\\TOLVA\\Corvane\\Corvane.exe";
const wchar_t Left[] = L"HKEY_CURRENT_USER\\Software\\tolva\\Corvane";

struct Box
{
    std::wstring text;
    UINT style;
};
// Shared by the hook and the test at file level, because a hooked import is a plain function that
// can be handed no context of its own.
std::vector<Box> boxes;

// Takes the place of MessageBoxW, so no box waits for a click during the run. The owner window and
// the caption are dropped, so the test compares only the text and the style.
int WINAPI NotedMessageBoxW(HWND, LPCWSTR text, LPCWSTR, UINT style)
{
    boxes.push_back({text, style});
    return IDOK;
}

// The expected texts come from the same loader the uninstaller uses, so the table holds in
// whichever interface language the run has.
std::wstring Message(UINT id)
{
    wchar_t text[MESSAGE_CHARS];
    LoadMessageText(id, Title, text);
    return text;
}

TEST(UninstallResult, EachEndGivesItsExitCodeAndClosingBox)
{
    // HookImport hands back the pointer it replaced, which is kept to restore the import at the
    // end.
    void* original =
        HookImport("user32.dll", "MessageBoxW", reinterpret_cast<void*>(NotedMessageBoxW));
    ASSERT_NE(nullptr, original);
    // Some rows pin down precedence. "An item left" has a waiting file and a left item at once,
    // and the left item decides both the exit code and the text. An unlisted item alone still
    // gives EXIT_INCOMPLETE, with the heading and no list below it. A copy's exit code passes
    // through unchanged, even one such as 0xC0000005 that is negative as an int.
    const struct
    {
        const char* name;
        UninstallOutcome outcome;
        DWORD copyExitCode;
        bool waiting; // one file waits for the restart
        int listed;   // left items listed
        int unlisted; // left items past the bounds
        int exitCode;
        UINT heading; // 0: no box
        std::wstring text;
        UINT style;
    } cases[] = {
        {"removed", OutcomeRemoval, 0, false, 0, 0, EXIT_REMOVED, IDS_U_DONE, Message(IDS_U_DONE),
         MB_OK | MB_ICONINFORMATION},
        {"removed, a file waits", OutcomeRemoval, 0, true, 0, 0, EXIT_REMOVED, IDS_U_PENDING,
         Message(IDS_U_PENDING) + L"\n" + Waiting, MB_OK | MB_ICONWARNING},
        {"an item left", OutcomeRemoval, 0, true, 1, 0, EXIT_INCOMPLETE, IDS_U_INCOMPLETE,
         Message(IDS_U_INCOMPLETE) + L"\n" + Left, MB_OK | MB_ICONWARNING},
        {"left past the list's bounds only", OutcomeRemoval, 0, false, 0, 1, EXIT_INCOMPLETE,
         IDS_U_INCOMPLETE, Message(IDS_U_INCOMPLETE), MB_OK | MB_ICONWARNING},
        {"bad arguments", OutcomeBadArguments, 0, false, 0, 0, EXIT_BAD_ARGUMENTS, IDS_U_BADARGS,
         Message(IDS_U_BADARGS), MB_OK | MB_ICONERROR},
        {"product running", OutcomeProductRunning, 0, false, 0, 0, EXIT_PRODUCT_RUNNING,
         IDS_U_RUNNING, Message(IDS_U_RUNNING), MB_OK | MB_ICONERROR},
        {"declined", OutcomeDeclined, 0, false, 0, 0, EXIT_DECLINED, 0, L"", 0},
        {"the copy ended removed", OutcomeCopyExited, EXIT_REMOVED, false, 0, 0, EXIT_REMOVED, 0,
         L"", 0},
        {"the copy ended incomplete", OutcomeCopyExited, EXIT_INCOMPLETE, false, 0, 0,
         EXIT_INCOMPLETE, 0, L"", 0},
        {"the copy ended otherwise", OutcomeCopyExited, 0xC0000005, false, 0, 0, (int)0xC0000005, 0,
         L"", 0},
        {"how the copy ended is unknown", OutcomeCopyLost, 0, false, 0, 0, EXIT_INCOMPLETE, 0, L"",
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RemovalResult result;
        // Zeroed counts make both lists start empty; the rows then add only what they name.
        ZeroMemory(&result, sizeof(result));
        result.outcome = c.outcome;
        result.copyExitCode = c.copyExitCode;
        if (c.waiting)
        {
            ASSERT_NE(0, AddPendingFile(&result.pending, Waiting));
        }
        for (int i = 0; i < c.listed; ++i)
            AddLeftItem(&result.left, Left);
        // Set directly, so a row can have an item past the bounds without filling the list first.
        result.left.unlisted = c.unlisted;
        // Emptied for each row, so that the size checked below counts only the boxes of this call.
        boxes.clear();

        ShowClosingBox(&result, Title);

        EXPECT_EQ(c.exitCode, UninstallExitCode(&result));
        // The heading id only tells whether a box is due; which message it shows is checked
        // through the full text.
        if (c.heading == 0)
        {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        // Must stop the test here when no box came, since boxes[0] is read next.
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(c.text, boxes[0].text);
        EXPECT_EQ(c.style, boxes[0].style);
    }
    // The hook changes the import for the whole process, so tests that run later need the original
    // back.
    HookImport("user32.dll", "MessageBoxW", original);
}

} // namespace
