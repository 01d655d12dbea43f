// src/uninstaller/Result.cpp: the run's one result. The steps add what waits for the
// restart and what they had to leave; the exit code and the closing box follow from it.
#include "uninstaller/Result.h"
#include "uninstaller/Text.h"

#include "common/Constants.h"
#include "common/Product.h"
#include "common/Strings.h"

// Gathers what a removal could not finish at once and turns it into the exit code and the last
// box. AddPendingFile and AddLeftItem append paths to fixed arrays during the run. ShowClosingBox
// gets its verdict on a removal from UninstallExitCode, so box and code agree. Both read the
// counters as they stand, so the steps that can change them must come first.
int AddPendingFile(PendingFiles* pending, const wchar_t* path)
{
    if (pending->count < 0 || pending->count >= PAYLOAD_FILE_COUNT ||
        !CopyBounded(pending->paths[pending->count], PATH_CHARS, path))
        return 0;
    ++pending->count;
    return 1;
}

void AddLeftItem(LeftItems* left, const wchar_t* item)
{
    // The bounds are tested before the copy because `count` picks the slot written to. When the
    // copy fails, `count` stays, so the next item reuses that slot.
    if (left->count >= 0 && left->count < LEFT_ITEMS &&
        CopyBounded(left->items[left->count], PATH_CHARS, item))
    {
        ++left->count;
        return;
    }
    // Not listed, but the removal is not complete all the same.
    ++left->unlisted;
}

int AnythingLeft(const LeftItems* left)
{
    return left->count != 0 || left->unlisted != 0;
}

int UninstallExitCode(const RemovalResult* result)
{
    switch (result->outcome)
    {
    case OutcomeBadArguments:
        return EXIT_BAD_ARGUMENTS;
    case OutcomeDeclined:
        return EXIT_DECLINED;
    case OutcomeProductRunning:
        return EXIT_PRODUCT_RUNNING;
    case OutcomeCopyExited:
        return (int)result->copyExitCode;
    case OutcomeCopyLost:
        return EXIT_INCOMPLETE;
    case OutcomeBusy:
        return EXIT_BUSY;
    case OutcomeRemoval:
        break;
    }
    // Pending files do not count here: two files waiting and nothing left still gives
    // EXIT_REMOVED.
    return AnythingLeft(&result->left) ? EXIT_INCOMPLETE : EXIT_REMOVED;
}

void ShowClosingBox(const RemovalResult* result, const wchar_t* title)
{
    switch (result->outcome)
    {
    case OutcomeBadArguments:
        ShowMessage(IDS_U_BADARGS, title, MB_OK | MB_ICONERROR);
        return;
    case OutcomeProductRunning:
        ShowMessage(IDS_U_RUNNING, title, MB_OK | MB_ICONERROR);
        return;
    case OutcomeBusy:
        ShowMessage(IDS_U_BUSY, title, MB_OK | MB_ICONERROR);
        return;
    case OutcomeRemoval:
        break;
    default:
        return;
    }
    int removed = UninstallExitCode(result) == EXIT_REMOVED;
    if (removed && result->pending.count == 0)
    {
        ShowMessage(IDS_U_DONE, title, MB_OK | MB_ICONINFORMATION);
        return;
    }
    wchar_t heading[MESSAGE_CHARS];
    wchar_t text[MESSAGE_CHARS];
    if (removed)
    {
        LoadMessageText(IDS_U_PENDING, title, heading);
        // If the list does not fit, the heading alone replaces whatever was written so far.
        if (!FormatPendingText(heading, &result->pending, text))
            CopyBounded(text, MESSAGE_CHARS, heading);
    }
    else
    {
        LoadMessageText(IDS_U_INCOMPLETE, title, heading);
        // Only listed items appear. With `count` 0 and `unlisted` 1 the box shows just the
        // heading, yet the run still counts as incomplete.
        if (!FormatLeftText(heading, &result->left, text))
            CopyBounded(text, MESSAGE_CHARS, heading);
    }
    ShowUninstallerBox(text, title, MB_OK | MB_ICONWARNING);
}
