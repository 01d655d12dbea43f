// The pages of the real wizard, walked as a user walks them: every control's text,
// visibility and enabled state, and the focus, after every step.
#include "wizard/PageTexts.h"
#include "wizard/WizardFixture.h"

#include "wizard/Wizard.h"

#include <string>
#include <utility>
#include <vector>

namespace wizard_test
{
namespace
{

enum Step
{
    Open,
    NextClick,
    BackClick,
    AgreeClick,
    DisagreeClick,
    Succeeded,
    Failed
};

struct Row
{
    Step step;
    WizardPage page;   // CurrentPage afterwards
    int title;         // page whose title IDC_TITLE reads
    int message;       // page whose text IDC_MESSAGE reads
    bool prompt;       // IDC_LICENSE_PROMPT holds the prompt (else "message")
    bool messageShown; // IDC_MESSAGE shown; the licence group is shown when it is not
    bool back, next, cancel;
    bool nextReadsClose;
    bool disagreeChecked;
    int focus; // control id, 0 for none
};

// Two walks: to the end with success, and back and forth to a failure.
const Row Success[] = {
    {Open, PageWelcome, 1, 1, false, true, false, true, true, false, true, IDCANCEL},
    {NextClick, PageLicense, 2, 1, true, false, true, false, true, false, true, IDCANCEL},
    {AgreeClick, PageLicense, 2, 1, true, false, true, true, true, false, false, IDC_AGREE},
    {NextClick, PageConfirm, 3, 3, true, true, true, true, true, false, false, IDC_NEXT},
    // The focused Next is disabled, and Cancel cannot take the focus: the page's text
    // holds it. The completion page gives it to Close.
    {NextClick, PageInstalling, 4, 4, true, true, false, false, false, false, false, IDC_MESSAGE},
    {Succeeded, PageComplete, 5, 5, true, true, false, true, false, true, false, IDC_NEXT},
};

const Row BackAndForth[] = {
    {Open, PageWelcome, 1, 1, false, true, false, true, true, false, true, IDCANCEL},
    {NextClick, PageLicense, 2, 1, true, false, true, false, true, false, true, IDCANCEL},
    {BackClick, PageWelcome, 1, 1, true, true, false, true, true, false, true, IDCANCEL},
    {NextClick, PageLicense, 2, 1, true, false, true, false, true, false, true, IDCANCEL},
    {AgreeClick, PageLicense, 2, 1, true, false, true, true, true, false, false, IDC_AGREE},
    {DisagreeClick, PageLicense, 2, 1, true, false, true, false, true, false, true, IDC_DISAGREE},
    {AgreeClick, PageLicense, 2, 1, true, false, true, true, true, false, false, IDC_AGREE},
    {NextClick, PageConfirm, 3, 3, true, true, true, true, true, false, false, IDC_NEXT},
    // Back from the confirmation: the licence group again, consent kept.
    {BackClick, PageLicense, 2, 3, true, false, true, true, true, false, false, IDCANCEL},
    {BackClick, PageWelcome, 1, 1, true, true, false, true, true, false, false, IDCANCEL},
    {NextClick, PageLicense, 2, 1, true, false, true, true, true, false, false, IDCANCEL},
    {NextClick, PageConfirm, 3, 3, true, true, true, true, true, false, false, IDC_NEXT},
    {NextClick, PageInstalling, 4, 4, true, true, false, false, false, false, false, IDC_MESSAGE},
    {Failed, PageFailed, 6, 6, true, true, false, true, false, true, false, IDC_NEXT},
};

Snapshot ExpectedSnapshot(const Row& row)
{
    const Texts& t = Expected();
    bool licence = !row.messageShown;
    Snapshot s;
    s.controls = {
        {t.buttons.cancel, true, row.cancel},
        {t.title[row.title], true, true},
        {t.body[row.message], row.messageShown, true},
        {t.buttons.back, true, row.back},
        {row.nextReadsClose ? t.close : t.buttons.next, true, row.next},
        {L"", licence, true}, // no licence file in this work folder
        {t.buttons.disagree, licence, true},
        {t.buttons.agree, licence, true},
        {row.prompt ? t.body[2] : L"message", licence, true},
    };
    s.focus = row.focus;
    return s;
}

void Perform(HWND dialog, Step step)
{
    switch (step)
    {
    case Open:
        break;
    case NextClick:
        Click(dialog, IDC_NEXT);
        break;
    case BackClick:
        Click(dialog, IDC_BACK);
        break;
    case AgreeClick:
        Click(dialog, IDC_AGREE);
        break;
    case DisagreeClick:
        Click(dialog, IDC_DISAGREE);
        break;
    case Succeeded:
        // Called as the dialog manager calls it, to see what the procedure answers.
        install_double::Record(PageComplete);
        EXPECT_EQ(TRUE, WizardDialogProc(dialog, WM_INSTALL_SUCCEEDED, 0, 0));
        break;
    case Failed:
        install_double::Record(PageFailed);
        EXPECT_EQ(TRUE, WizardDialogProc(dialog, WM_INSTALL_FAILED, 0, 0));
        break;
    }
    Pump();
}

const char* ControlNames[] = {"IDCANCEL",     "IDC_TITLE", "IDC_MESSAGE",
                              "IDC_BACK",     "IDC_NEXT",  "IDC_LICENSE_TEXT",
                              "IDC_DISAGREE", "IDC_AGREE", "IDC_LICENSE_PROMPT"};

template <size_t N> void Walk(HWND dialog, const Row (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
    {
        const Row& row = rows[i];
        Perform(dialog, row.step);
        SCOPED_TRACE("step " + std::to_string(i) + " (page " + std::to_string(row.page) + ")");
        EXPECT_EQ(row.page, CurrentPage);
        Snapshot want = ExpectedSnapshot(row);
        Snapshot got = Take(dialog);
        for (size_t c = 0; c < want.controls.size(); ++c)
        {
            EXPECT_EQ(want.controls[c].text, got.controls[c].text) << ControlNames[c];
            EXPECT_EQ(want.controls[c].visible, got.controls[c].visible) << ControlNames[c];
            EXPECT_EQ(want.controls[c].enabled, got.controls[c].enabled) << ControlNames[c];
        }
        EXPECT_EQ(want.focus, got.focus);
        EXPECT_EQ(row.disagreeChecked, IsDlgButtonChecked(dialog, IDC_DISAGREE) == BST_CHECKED);
        EXPECT_EQ(!row.disagreeChecked, IsDlgButtonChecked(dialog, IDC_AGREE) == BST_CHECKED);
    }
}

class Pages : public WizardTest
{
};

TEST_F(Pages, WalkToTheEndWithSuccess)
{
    Walk(dialog, Success);
    EXPECT_EQ(1, install_double::Calls);
}

TEST_F(Pages, WalkBackAndForthToAFailure)
{
    Walk(dialog, BackAndForth);
    EXPECT_EQ(1, install_double::Calls);
}

TEST_F(Pages, WorkerStartsOnceTheInstallingPageIsSet)
{
    Click(dialog, IDC_NEXT);
    Click(dialog, IDC_AGREE);
    Click(dialog, IDC_NEXT);
    EXPECT_EQ(0, install_double::Calls);
    Click(dialog, IDC_NEXT);
    ASSERT_EQ(1, install_double::Calls);
    EXPECT_EQ(PageInstalling, install_double::LastCall.page);
    EXPECT_FALSE(install_double::LastCall.cancelEnabled);
    EXPECT_FALSE(install_double::LastCall.backEnabled);
    EXPECT_FALSE(install_double::LastCall.nextEnabled);
    EXPECT_EQ(std::wstring(Expected().title[4]), install_double::LastCall.titleText);
}

// Posts each message as another program would, and expects the page, every control's
// text, visibility and state, the focus and the worker's calls all as they were.
void ExpectUnchangedBy(HWND dialog, const std::vector<std::pair<UINT, WPARAM>>& messages)
{
    WizardPage page = CurrentPage;
    int calls = install_double::Calls;
    Snapshot before = Take(dialog);
    for (const std::pair<UINT, WPARAM>& m : messages)
    {
        LPARAM control = m.first == WM_COMMAND
                             ? reinterpret_cast<LPARAM>(GetDlgItem(dialog, LOWORD(m.second)))
                             : 0;
        PostMessageW(dialog, m.first, m.second, control);
        Pump();
        SCOPED_TRACE("message " + std::to_string(m.first) + " " + std::to_string(m.second));
        EXPECT_EQ(page, CurrentPage);
        EXPECT_TRUE(before == Take(dialog));
        EXPECT_EQ(calls, install_double::Calls);
    }
}

struct Move
{
    Step step;
    bool probe; // after the step: the messages of the walk change nothing
};

// Walks from the welcome page and probes where asked.
void WalkAndProbe(HWND dialog, const std::vector<Move>& moves,
                  const std::vector<std::pair<UINT, WPARAM>>& messages)
{
    for (size_t i = 0; i < moves.size(); ++i)
    {
        Perform(dialog, moves[i].step);
        if (moves[i].probe)
        {
            SCOPED_TRACE("after step " + std::to_string(i) + ", page " +
                         std::to_string(CurrentPage));
            ExpectUnchangedBy(dialog, messages);
        }
    }
}

// The worker's result counts only on the installing page, once, from the worker it
// started: posted by another program, anywhere, also while that worker still copies on
// the installing page, it changes nothing.
TEST_F(Pages, ResultMessagesCountOnlyFromTheRunningWorker)
{
    const std::vector<std::pair<UINT, WPARAM>> results = {
        {WM_INSTALL_SUCCEEDED, 0}, {WM_INSTALL_FAILED, 0}, {WM_INSTALL_SUCCEEDED, 0}};
    struct Case
    {
        const char* name;
        int workerStarts; // what the installer answers
        std::vector<Move> moves;
    } cases[] = {
        {"welcome, licence, confirmation, complete",
         1,
         {{Open, true},
          {NextClick, true},
          {AgreeClick, true},
          {NextClick, true},
          {NextClick, true},
          {Succeeded, true}}},
        // After the worker's own result, a second one changes nothing.
        {"failed",
         1,
         {{NextClick, false},
          {AgreeClick, false},
          {NextClick, false},
          {NextClick, true},
          {Failed, true}}},
        {"no worker started",
         0,
         {{NextClick, false}, {AgreeClick, false}, {NextClick, false}, {NextClick, true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        install_double::Result = c.workerStarts;
        WalkAndProbe(dialog, c.moves, results);
    }
}

// Commands of a disabled button, as another program would send them, change nothing:
// Back on the welcome page, Next past the licence without consent, Back and Next
// on the installing page.
TEST_F(Pages, CommandsOfDisabledButtonsChangeNothing)
{
    const WPARAM back = MAKEWPARAM(IDC_BACK, BN_CLICKED);
    const WPARAM next = MAKEWPARAM(IDC_NEXT, BN_CLICKED);
    WalkAndProbe(dialog, {{Open, true}}, {{WM_COMMAND, back}});
    WalkAndProbe(dialog, {{NextClick, true}}, {{WM_COMMAND, next}});
    WalkAndProbe(dialog, {{AgreeClick, false}, {NextClick, false}, {NextClick, true}},
                 {{WM_COMMAND, back}, {WM_COMMAND, next}});
    EXPECT_EQ(PageInstalling, CurrentPage);
}

TEST_F(Pages, ConsentFollowsOnlyClickNotifications)
{
    Click(dialog, IDC_NEXT);
    HWND next = GetDlgItem(dialog, IDC_NEXT);
    ASSERT_FALSE(IsWindowEnabled(next));
    // Agree checked without a click, then other notifications: Next stays as it was.
    CheckRadioButton(dialog, IDC_DISAGREE, IDC_AGREE, IDC_AGREE);
    for (WORD code : {BN_DOUBLECLICKED, BN_SETFOCUS, BN_KILLFOCUS})
    {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_AGREE, code),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_AGREE)));
        EXPECT_FALSE(IsWindowEnabled(next)) << "code " << code;
    }
    // The click notification of either button reads the state of Agree.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_DISAGREE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_DISAGREE)));
    EXPECT_TRUE(IsWindowEnabled(next));
    CheckRadioButton(dialog, IDC_DISAGREE, IDC_AGREE, IDC_DISAGREE);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_AGREE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_AGREE)));
    EXPECT_FALSE(IsWindowEnabled(next));
}

TEST_F(Pages, ShowPageOutsideOneToSixChangesNothing)
{
    // On the welcome page, on the licence page after consent, and on the last page.
    const Step walk[] = {Open, NextClick, AgreeClick, NextClick, NextClick, Succeeded};
    for (Step step : walk)
    {
        Perform(dialog, step);
        if (step == NextClick)
            continue;
        WizardPage page = CurrentPage;
        Snapshot before = Take(dialog);
        for (WizardPage outside : {0, 7, -1, 100})
        {
            ShowPage(dialog, outside);
            Pump();
            EXPECT_TRUE(before == Take(dialog)) << "ShowPage " << outside << " on page " << page;
            EXPECT_EQ(page, CurrentPage);
        }
    }
}

// The ids the Tab key visits from Cancel, once round.
std::vector<int> TabCycle(HWND dialog)
{
    std::vector<int> ids;
    HWND start = GetDlgItem(dialog, IDCANCEL), at = start;
    do
    {
        ids.push_back(GetDlgCtrlID(at));
        at = GetNextDlgTabItem(dialog, at, FALSE);
    } while (at != NULL && at != start && ids.size() < 20);
    return ids;
}

TEST_F(Pages, TabMovesAmongTheEnabledButtonsAndTheChosenRadioButton)
{
    EXPECT_EQ((std::vector<int>{IDCANCEL, IDC_NEXT}), TabCycle(dialog));
    // The template gives the radio buttons no tab stop, but a checked radio button
    // takes one from its control (so the choice can be changed from the keyboard);
    // the licence view never has one.
    Click(dialog, IDC_NEXT);
    EXPECT_EQ((std::vector<int>{IDCANCEL, IDC_BACK, IDC_DISAGREE}), TabCycle(dialog));
    Click(dialog, IDC_AGREE);
    EXPECT_EQ((std::vector<int>{IDCANCEL, IDC_BACK, IDC_NEXT, IDC_AGREE}), TabCycle(dialog));
    // Hidden again from the confirmation on.
    Click(dialog, IDC_NEXT);
    EXPECT_EQ((std::vector<int>{IDCANCEL, IDC_BACK, IDC_NEXT}), TabCycle(dialog));
}

TEST_F(Pages, ShowPageLeavesCurrentPageAlone)
{
    ShowPage(dialog, PageConfirm);
    EXPECT_EQ(PageWelcome, CurrentPage);
    EXPECT_EQ(std::wstring(Expected().title[3]), Text(dialog, IDC_TITLE));
}

} // namespace
} // namespace wizard_test
