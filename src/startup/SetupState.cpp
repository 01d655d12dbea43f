// src/startup/SetupState.cpp: the process-wide records of one setup run.
#include "startup/SetupState.h"

wchar_t SetupTitle[SETUP_TITLE_CHARS];
wchar_t ProductNameBuffer[PRODUCT_NAME_CHARS];
wchar_t TextBuffer[TEXT_BUFFER_CHARS];
wchar_t WorkFolder[PATH_CHARS];
HWND WizardWindow = NULL;
volatile LONG InstallWorkerResult = 0;
