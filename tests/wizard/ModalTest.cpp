// The real wizard run modally, as the setup runs it: which ways out end it, and that
// none does while the install worker runs.
#include "harness/Keys.h"
#include "wizard/PageTexts.h"
#include "wizard/WizardFixture.h"

#include "wizard/Wizard.h"

#include <vector>

namespace wizard_test
{
namespace
{

typedef void (*Action)(HWND dialog);

// One action per tick of a thread timer: a tick comes only once the messages that the
// previous action posted (and those they posted in turn) have all been handled.
struct Script
{
    const Action* actions;
    size_t count;
    size_t next;
    size_t idleTicks;
};
Script* Running = nullptr;
const size_t Watchdog = 200; // ticks after the last action before the run is called stuck
bool Stuck = false;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (Running == nullptr || WizardWindow == NULL)
        return;
    if (Running->next < Running->count)
    {
        Running->actions[Running->next++](WizardWindow);
        return;
    }
    if (++Running->idleTicks == Watchdog)
    {
        Stuck = true;
        EndDialog(WizardWindow, 99);
    }
}

INT_PTR RunModal(const Action* actions, size_t count)
{
    PrepareSetupState(ScratchSubfolder(L"modal"));
    Script script = {actions, count, 0, 0};
    Running = &script;
    Stuck = false;
    UINT_PTR timer = SetTimer(NULL, 0, 20, Tick);
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDD_WIZARD), NULL,
                                     WizardDialogProc, 0);
    KillTimer(NULL, timer);
    Running = nullptr;
    WizardWindow = NULL;
    return result;
}

template <size_t N> INT_PTR RunModal(const Action (&actions)[N])
{
    return RunModal(actions, N);
}

void ClickButton(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}
void Next(HWND d)
{
    ClickButton(d, IDC_NEXT);
}
void Agree(HWND d)
{
    ClickButton(d, IDC_AGREE);
}
void Cancel(HWND d)
{
    ClickButton(d, IDCANCEL);
}
// Keys as a person presses them: to whatever has the focus, or to nothing when nothing
// has it (then the system makes them system keys of the active window).
void PressKey(HWND d, WORD key)
{
    keys::BringToFront(d);
    keys::Press(key);
}
void Escape(HWND d)
{
    PressKey(d, VK_ESCAPE);
}
void Enter(HWND d)
{
    PressKey(d, VK_RETURN);
}
void Space(HWND d)
{
    PressKey(d, VK_SPACE);
}
void Close(HWND d)
{
    PostMessageW(d, WM_CLOSE, 0, 0);
}
void CloseBox(HWND d)
{
    PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
}
void AltF4(HWND d)
{
    PostMessageW(d, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
}
// What the dialog manager sends for any of the above.
void CancelCommand(HWND d)
{
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(d, IDCANCEL)));
}
void NextCommand(HWND d)
{
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_NEXT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_NEXT)));
}
void Succeed(HWND d)
{
    install_double::Report(d, PageComplete);
}
void Fail(HWND d)
{
    install_double::Report(d, PageFailed);
}

// Seen just before the result arrives.
bool StillShownWhileInstalling = false;
int FocusWhileInstalling = 0;
void NoteFocus(HWND d)
{
    FocusWhileInstalling = FocusId(d);
}
void NoteInstalling(HWND d)
{
    StillShownWhileInstalling = IsWindowVisible(d) && CurrentPage == PageInstalling;
}

// Every way out where one is open ends the run with result 0, on the page it was taken.
TEST(ModalRun, EveryOpenWayOutEndsWithResultZero)
{
    const struct
    {
        const char* name;
        std::vector<Action> actions;
        int page;
        int workerCalls;
    } cases[] = {
        {"Cancel on the welcome page", {Cancel}, PageWelcome, 0},
        {"Esc on the welcome page", {Escape}, PageWelcome, 0},
        {"Cancel on the licence page", {Next, Cancel}, PageLicense, 0},
        {"WM_CLOSE on the licence page", {Next, Close}, PageLicense, 0},
        {"Cancel on the confirmation page", {Next, Agree, Next, Cancel}, PageConfirm, 0},
        {"Close on the completion page", {Next, Agree, Next, Next, Succeed, Next}, PageComplete, 1},
        {"Close on the failure page", {Next, Agree, Next, Next, Fail, Next}, PageFailed, 1},
        // The worker has reported: the way out by Esc is open again, and the focus is on
        // Close (before, it was nowhere and Esc did nothing).
        {"Esc on the failure page", {Next, Agree, Next, Next, Fail, Escape}, PageFailed, 1},
        {"Enter on the completion page",
         {Next, Agree, Next, Next, Succeed, Enter},
         PageComplete,
         1},
        {"Space on the failure page", {Next, Agree, Next, Next, Fail, Space}, PageFailed, 1},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(0, RunModal(item.actions.data(), item.actions.size()));
        EXPECT_FALSE(Stuck);
        EXPECT_EQ(item.page, CurrentPage);
        EXPECT_EQ(item.workerCalls, install_double::Calls);
        // The wizard freed its own brush and font as its window went.
        EXPECT_FALSE(WhiteBrush.IsHeld());
        EXPECT_FALSE(TitleFont.IsHeld());
    }
}

TEST(ModalRun, NothingEndsTheWizardWhileInstalling)
{
    const Action script[] = {Next,      Agree,          Next,     Next,  Escape,      Enter,
                             Space,     Close,          CloseBox, AltF4, NextCommand, CancelCommand,
                             NoteFocus, NoteInstalling, Succeed,  Next};
    FocusWhileInstalling = 0;
    StillShownWhileInstalling = false;
    EXPECT_EQ(0, RunModal(script));
    EXPECT_FALSE(Stuck);
    EXPECT_TRUE(StillShownWhileInstalling);
    // The keys went somewhere: to the page's text, which holds the focus there.
    EXPECT_EQ(IDC_MESSAGE, FocusWhileInstalling);
    // It ended by the Close button of the completion page, after the result.
    EXPECT_EQ(PageComplete, CurrentPage);
    EXPECT_EQ(1, install_double::Calls);
}

TEST(ModalRun, AWorkerThatCannotStartLeadsToTheFailurePage)
{
    // RunModal resets the double: its answer is set by a first action.
    struct Local
    {
        static void RefuseStart(HWND)
        {
            install_double::Result = 0;
        }
    };
    const Action withRefusal[] = {Local::RefuseStart, Next, Agree, Next, Next, Next};
    EXPECT_EQ(0, RunModal(withRefusal));
    EXPECT_FALSE(Stuck);
    EXPECT_EQ(1, install_double::Calls);
    EXPECT_EQ(PageFailed, CurrentPage);
}

} // namespace
} // namespace wizard_test
