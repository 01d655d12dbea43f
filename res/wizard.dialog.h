/* res/wizard.dialog.h: IDD_WIZARD, the one dialog every page of the wizard shows and
 * hides controls of, in English and Japanese.
 *
 * tools/dlgtemplate writes the template resources from this table at build time, and
 * the template test reads the built setup back against it: a control is moved here
 * and nowhere else. Plain C, captions in UTF-8. The includer brings the Win32 names
 * (windows.h, or the tool's own) and common/ResourceIds.h. */
#pragma once

/* The order of the languages in the tables below. */
enum
{
    DIALOG_ENGLISH,
    DIALOG_JAPANESE,
    DIALOG_LANGUAGES
};

#define WIZARD_CONTROLS 13
/* The id of the band, the lines and the banner, which the code never looks up. */
#define NO_CONTROL_ID 0xFFFFFFFFul

typedef struct DialogHeader
{
    unsigned long style, exStyle;
    short x, y, cx, cy; /* dialog units */
    unsigned short pointSize, weight;
    unsigned char italic, charset;
    const char* typeface;
} DialogHeader;

/* One language's template: its language, the dialog's caption, and which row of
 * WizardControls comes at each position. */
typedef struct DialogLanguage
{
    unsigned short primary, sub; /* as LANGUAGE primary, sub */
    const char* caption;
    unsigned char order[WIZARD_CONTROLS];
} DialogLanguage;

/* A control in one language: its rectangle in dialog units and its caption. */
typedef struct DialogPlace
{
    short x, y, cx, cy;
    const char* caption;
} DialogPlace;

typedef struct DialogControl
{
    unsigned long id;
    const char* windowClass; /* Button and Static are written as their atoms */
    unsigned long style, exStyle;
    unsigned short picture; /* nonzero: the bitmap resource shown, in place of a caption */
    DialogPlace place[DIALOG_LANGUAGES];
} DialogControl;

/* clang-format off */

static const DialogHeader WizardDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT, 0,
    0, 0, 271, 220,
    9, FW_NORMAL, 0, DEFAULT_CHARSET, "MS Shell Dlg"};

static const DialogLanguage WizardLanguages[DIALOG_LANGUAGES] = {
    {LANG_ENGLISH, SUBLANG_ENGLISH_US, "Title", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    /* Here the line above the buttons (row 8) comes straight after IDC_NEXT. */
    {LANG_JAPANESE, SUBLANG_DEFAULT, "Title", {0, 1, 2, 3, 4, 8, 5, 6, 7, 9, 10, 11, 12}},
};

static const DialogControl WizardControls[WIZARD_CONTROLS] = {
    /* 0, 1: the licence page's choice, shown by the page itself */
    {IDC_DISAGREE, "Button", WS_CHILD | BS_AUTORADIOBUTTON, 0, 0,
     {{11, 177, 59, 10, "&Do not agree"},
      {11, 177, 60, 10, "同意しない(&D)"}}},
    {IDC_AGREE, "Button", WS_CHILD | BS_AUTORADIOBUTTON, 0, 0,
     {{79, 177, 60, 10, "&Agree"},
      {79, 177, 60, 10, "同意する(&A)"}}},
    /* 2-4: the buttons, the only tab stops */
    {IDCANCEL, "Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0,
     {{67, 198, 58, 16, "Cancel"},
      {67, 198, 58, 16, "キャンセル"}}},
    {IDC_BACK, "Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER, 0, 0,
     {{136, 198, 58, 16, "< &Back"},
      {136, 198, 58, 16, "< 戻る(&B)"}}},
    {IDC_NEXT, "Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER, 0, 0,
     {{203, 198, 58, 16, "&Next >"},
      {203, 198, 58, 16, "次へ(&N) >"}}},
    /* 5: the white header band */
    {NO_CONTROL_ID, "Static", WS_CHILD | WS_VISIBLE | SS_WHITERECT, 0, 0,
     {{0, 0, 270, 39, ""},
      {0, 0, 270, 39, ""}}},
    /* 6, 7: the page's title and text; the pages set them from the string table */
    {IDC_TITLE, "Static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0, 0,
     {{9, 6, 221, 29, "Title"},
      {9, 6, 221, 29, "Title"}}},
    {IDC_MESSAGE, "Static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, WS_EX_TRANSPARENT, 0,
     {{9, 44, 253, 132, "message"},
      {9, 44, 253, 132, "message"}}},
    /* 8: the line above the buttons; 9: the line under the header band */
    {NO_CONTROL_ID, "Static", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 0,
     {{0, 192, 272, 1, ""},
      {0, 192, 272, 1, ""}}},
    {NO_CONTROL_ID, "Static", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 0,
     {{0, 39, 272, 1, ""},
      {0, 39, 272, 1, ""}}},
    /* 10, 11: the licence page's prompt and the licence itself */
    {IDC_LICENSE_PROMPT, "Static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, WS_EX_TRANSPARENT, 0,
     {{9, 45, 249, 22, "message"},
      {9, 45, 249, 22, "message"}}},
    {IDC_LICENSE_TEXT, "RichEdit20W",
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_WANTRETURN, 0, 0,
     {{6, 72, 257, 101, ""},
      {6, 72, 257, 101, ""}}},
    /* 12: the banner in the header band */
    {NO_CONTROL_ID, "Static", WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, IDB_BANNER,
     {{239, 6, 24, 21, 0},
      {239, 6, 24, 21, 0}}},
};

/* clang-format on */
