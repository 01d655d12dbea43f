// src/common/UninstallCommand.cpp: the uninstaller's command lines, composed and split.
#include "common/UninstallCommand.h"

#include "common/Constants.h"
#include "common/Strings.h"

#include <wchar.h>

namespace
{

// The most digits a hand-over field's handle has.
const int HandOverDigits = 9;

} // namespace

int ComposeUninstallCommand(wchar_t* out, size_t count, const wchar_t* program,
                            const wchar_t* title, HANDLE handOver)
{
    const wchar_t* const parts[] = {L"\"",    program, L"\" \"", UninstallKeyName,
                                    L"\" \"", title,   L"\" \"", ProductFolderName,
                                    L"\""};
    // The parts are appended to what `out` already holds, so it starts empty; `count` must be at
    // least 1.
    out[0] = L'\0';
    for (size_t i = 0; i < sizeof parts / sizeof parts[0]; ++i)
        if (!AppendBounded(out, count, parts[i]))
            return 0;
    if (handOver == NULL)
        return 1;
    wchar_t handle[16];
    // Needs no quotes, as prefix and digits hold no blank: handle 0x1A4 becomes /handover=420.
    return FormatBounded(handle, 16, L"%lu", (unsigned long)(ULONG_PTR)handOver) &&
           AppendBounded(out, count, L" " HANDOVER_PREFIX) && AppendBounded(out, count, handle);
}

int SplitUninstallCommand(wchar_t* const* fields, int count, UninstallCommand* command)
{
    // Four fields or five, the program included; on any other count `command` stays untouched.
    if (count != UninstallFieldsInstalled && count != UninstallFieldsCopy)
        return 0;
    // Only pointers are copied, so the strings behind `fields` must outlive `command`.
    command->program = fields[UninstallFieldProgram];
    command->keyName = fields[UninstallFieldKeyName];
    command->title = fields[UninstallFieldTitle];
    command->folder = fields[UninstallFieldFolder];
    command->handOver = count == UninstallFieldsCopy ? fields[UninstallFieldHandOver] : NULL;
    return 1;
}

int ParseHandOverField(const wchar_t* field, HANDLE* handle)
{
    size_t prefix = wcslen(HANDOVER_PREFIX);
    if (wcsncmp(field, HANDOVER_PREFIX, prefix) != 0)
        return 0;
    const wchar_t* digits = field + prefix;
    unsigned long value = 0;
    int count = 0;
    for (; *digits != L'\0'; ++digits, ++count)
    {
        // The limit refuses a tenth digit, leading zeros included, so `value` stays at most
        // 999999999 and cannot overflow 32 bits.
        if (*digits < L'0' || *digits > L'9' || count >= HandOverDigits)
            return 0;
        // For "420" the value runs 4, 42, 420.
        value = value * 10 + (unsigned long)(*digits - L'0');
    }
    // Refuses a bare prefix and all zeros; `handle` is written only on success.
    if (count == 0 || value == 0)
        return 0;
    *handle = (HANDLE)(ULONG_PTR)value;
    return 1;
}
