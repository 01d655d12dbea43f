// src/startup/SetupState.cpp: the process-wide records of one setup run.
#include "startup/SetupState.h"

HICON SetupIcon = NULL;
HBRUSH WhiteBrush = NULL;
HFONT TitleFont = NULL;
wchar_t SetupTitle[SETUP_TITLE_CHARS];
wchar_t ProductNameBuffer[PRODUCT_NAME_CHARS];
wchar_t TextBuffer[TEXT_BUFFER_CHARS];
wchar_t WorkFolder[PATH_CHARS];
wchar_t DecodeTempName[PATH_CHARS];
HWND WizardWindow = NULL;
WizardPage CurrentPage = PageWelcome;
volatile LONG InstallWorkerResult = 0;
