// src/common/UninstallCommand.h: the command line the uninstall entry starts the installed
// uninstaller with, and the one the installed uninstaller starts its copy with: composed
// here for both programs and taken apart here for the uninstaller's check.
#pragma once

#include <windows.h>

// The hand-over field the installed phase adds for its copy: "/handover=" and the
// inherited handle of the installed process, in decimal.
#define HANDOVER_PREFIX L"/handover="

// The fields in their order; the hand-over field only on the copy's command line.
enum UninstallField
{
    UninstallFieldProgram,
    UninstallFieldKeyName,  // UninstallKeyName
    UninstallFieldTitle,    // the product's title in the setup's language
    UninstallFieldFolder,   // ProductFolderName
    UninstallFieldHandOver, // the copy's only
    UninstallFieldsInstalled = UninstallFieldHandOver,
    UninstallFieldsCopy
};

// "<program>" "<key name>" "<title>" "<product folder>", every field quoted so that blanks
// split nothing (the fields hold no quotes), and with `handOver` non-NULL the hand-over
// field naming it after them. 0 when it does not fit `count`.
int ComposeUninstallCommand(wchar_t* out, size_t count, const wchar_t* program,
                            const wchar_t* title, HANDLE handOver);

// The fields of a split command line (CommandLineToArgvW) by name; 0 unless their count
// is the installed phase's or the copy's. `handOver` is NULL on the installed phase's.
struct UninstallCommand
{
    const wchar_t* program;
    const wchar_t* keyName;
    const wchar_t* title;
    const wchar_t* folder;
    const wchar_t* handOver;
};
int SplitUninstallCommand(wchar_t* const* fields, int count, UninstallCommand* command);

// The handle a hand-over field names: the prefix and one to nine decimal digits, not 0.
int ParseHandOverField(const wchar_t* field, HANDLE* handle);
