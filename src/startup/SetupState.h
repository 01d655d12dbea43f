// src/startup/SetupState.h: the process-wide state of one setup run and the text loaders,
// the layer every subsystem of the setup builds on.
#pragma once

#include <windows.h>

#include "common/Common.h"

// Page numbers of the wizard; only PageWelcome to PageFailed name a page.
typedef int WizardPage;
enum
{
    PageWelcome = 1,
    PageLicense = 2,
    PageConfirm = 3,
    PageInstalling = 4,
    PageComplete = 5,
    PageFailed = 6
};

#define SETUP_TITLE_CHARS 64
#define PRODUCT_NAME_CHARS 32
#define TEXT_BUFFER_CHARS 1024
#define FORMAT_BUFFER_CHARS 2048

// SetupState: the records more than one library reads, written on the user-interface
// thread; the install worker only reads SetupTitle, WorkFolder and WizardWindow, all set
// before it starts. The wizard's own records (its page, icon, brush and font) are in
// wizard/Wizard.h.
extern wchar_t SetupTitle[SETUP_TITLE_CHARS];
extern wchar_t ProductNameBuffer[PRODUCT_NAME_CHARS];
extern wchar_t TextBuffer[TEXT_BUFFER_CHARS];
extern wchar_t WorkFolder[PATH_CHARS];
extern HWND WizardWindow;
// The install worker's result, set by the worker itself (interlocked) before it sends
// its message: 0 while it has none, else PageComplete or PageFailed. The wizard goes by
// this alone; a result message only says when to look, as anyone may post one.
extern volatile LONG InstallWorkerResult;

// String-table access (user-interface thread only).
const wchar_t* LoadTextResource(UINT id);
const wchar_t* LoadProductName();
// `output` holds FORMAT_BUFFER_CHARS characters.
const wchar_t* FormatWithTitle(UINT id, wchar_t* output);

// Builds SetupTitle from the display name and the version tag.
void ComposeSetupTitle();
