// src/uninstaller/CommandLine.cpp: the check of the uninstall command line. Every
// field must be the one the setup registered; the install folder comes from the
// program's own location and the product's names, never from an argument.
#include "uninstaller/CommandLine.h"
#include "uninstaller/Text.h"

#include "common/Constants.h"
#include "common/Owned.h"
#include "common/Product.h"
#include "common/Strings.h"

#include "common/Owned.h"

#include <shellapi.h>
#include <wchar.h>

// A title is never a path: it must be the product title in one of its languages.
static int IsProductTitle(const wchar_t* title)
{
    const LANGID languages[] = {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)};
    for (size_t i = 0; i < sizeof languages / sizeof languages[0]; ++i)
    {
        wchar_t known[TITLE_CHARS];
        if (ComposeProductTitleIn(languages[i], known) && wcscmp(known, title) == 0)
            return 1;
    }
    return 0;
}

// "/handover=" and a decimal handle that names a process of which this one holds
// a handle (inherited from the installed phase).
static int ParseHandOver(const wchar_t* field, HANDLE* process)
{
    HANDLE handle = NULL;
    DWORD exitCode = 0;
    if (!ParseHandOverField(field, &handle) || !GetExitCodeProcess(handle, &exitCode))
        return 0;
    *process = handle;
    return 1;
}

static int CheckFields(wchar_t** fields, int count, const wchar_t* ownPath,
                       const wchar_t* programFiles, UninstallRequest* request)
{
    UninstallCommand command;
    if (!SplitUninstallCommand(fields, count, &command))
        return 0;
    if (wcscmp(command.keyName, UninstallKeyName) != 0 ||
        wcscmp(command.folder, ProductFolderName) != 0)
        return 0;
    if (!IsProductTitle(command.title) || !CopyBounded(request->title, TITLE_CHARS, command.title))
        return 0;
    if (!CopyBounded(request->programFiles, PATH_CHARS, programFiles) ||
        !ComposeInstallFolder(request->installFolder, programFiles))
        return 0;
    wchar_t ownFolder[PATH_CHARS];
    if (!ParentFolder(ownPath, ownFolder))
        return 0;
    int inInstallFolder = _wcsicmp(ownFolder, request->installFolder) == 0;
    if (command.handOver == NULL)
    {
        request->phase = InstalledPhase;
        return inInstallFolder;
    }
    request->phase = CopyPhase;
    return !inInstallFolder && ParseHandOver(command.handOver, &request->installedProcess);
}

int CheckCommandLine(const wchar_t* commandLine, const wchar_t* ownPath,
                     const wchar_t* programFiles, UninstallRequest* request)
{
    ZeroMemory(request, sizeof(*request));
    int count = 0;
    OwnedLocal fields(CommandLineToArgvW(commandLine, &count));
    if (!fields.IsHeld())
        return 0;
    int valid = CheckFields((wchar_t**)fields.Get(), count, ownPath, programFiles, request);
    if (!valid)
        ZeroMemory(request, sizeof(*request));
    return valid;
}
