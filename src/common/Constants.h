// src/common/Constants.h: the product's built-in names and values.
#pragma once

#include <windows.h>

#include "common/ResourceIds.h"

// String-table entries.
#define IDS_PRODUCT_NAME 103
#define IDS_EXTRACT_FAILED 104
#define IDS_CLOSE 105
#define IDS_WELCOME_TITLE 107
#define IDS_WELCOME_TEXT 108
#define IDS_LICENSE_TITLE 109
#define IDS_LICENSE_PROMPT 110
#define IDS_CONFIRM_TITLE 111
#define IDS_CONFIRM_TEXT 112
#define IDS_INSTALLING_TITLE 113
#define IDS_INSTALLING_TEXT 114
#define IDS_COMPLETE_TITLE 115
#define IDS_COMPLETE_TEXT 116
#define IDS_FAILED_TITLE 117
#define IDS_FAILED_TEXT 118
#define IDS_PRODUCT_RUNNING 119

#ifndef RC_INVOKED

// The install worker's result messages (wParam and lParam 0).
#define WM_INSTALL_SUCCEEDED (WM_APP + 1)
#define WM_INSTALL_FAILED (WM_APP + 2)

#define PRODUCT_ID L"Corvane"
#define MAKER_NAME L"TOLVA"
#define MAKER_SHORT_NAME L"tolva" // the settings key uses the lower-case form
#define PRODUCT_VERSION_TAG L"Ver.1.0.0"

static const wchar_t ProductId[] = PRODUCT_ID;
static const wchar_t MakerName[] = MAKER_NAME;
static const wchar_t MakerShortName[] = MAKER_SHORT_NAME;
static const wchar_t ProductVersionTag[] = PRODUCT_VERSION_TAG;
static const wchar_t ProductFolderName[] = PRODUCT_ID PRODUCT_VERSION_TAG;
static const wchar_t UninstallKeyName[] = MAKER_NAME L"_" PRODUCT_ID PRODUCT_VERSION_TAG;
static const wchar_t PublisherUrl[] = L"https://www.tolva.example/";
static const wchar_t ProductMutexName[] = L"Corvane_Mutex";
// The uninstall entry, relative to HKEY_LOCAL_MACHINE.
static const wchar_t UninstallKeyPath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" MAKER_NAME L"_" PRODUCT_ID
        PRODUCT_VERSION_TAG;

// Every path lives in a buffer of this many characters, the terminating null included.
#define PATH_CHARS 260
// The settings key's path, as the setup composes it.
#define SETTINGS_SUBKEY_CHARS 200

#endif
