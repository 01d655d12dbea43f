/* tools/dlgtemplate/winnames.h: the Win32 names the dialog table uses, with the values
 * of the Windows headers, for a tool built without them. */
#pragma once

#define WS_POPUP 0x80000000ul
#define WS_CHILD 0x40000000ul
#define WS_VISIBLE 0x10000000ul
#define WS_CAPTION 0x00C00000ul
#define WS_BORDER 0x00800000ul
#define WS_VSCROLL 0x00200000ul
#define WS_SYSMENU 0x00080000ul
#define WS_GROUP 0x00020000ul
#define WS_TABSTOP 0x00010000ul
#define WS_EX_TRANSPARENT 0x00000020ul

#define DS_SETFONT 0x40ul
#define DS_MODALFRAME 0x80ul
#define DS_FIXEDSYS 0x08ul
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define BS_PUSHBUTTON 0x0ul
#define BS_AUTORADIOBUTTON 0x9ul
#define BS_CENTER 0x300ul

#define SS_LEFT 0x00ul
#define SS_WHITERECT 0x06ul
#define SS_BITMAP 0x0Eul
#define SS_ETCHEDHORZ 0x10ul

#define ES_MULTILINE 0x0004ul
#define ES_READONLY 0x0800ul
#define ES_WANTRETURN 0x1000ul

#define IDCANCEL 2

#define FW_NORMAL 400
#define DEFAULT_CHARSET 1

#define LANG_ENGLISH 0x09
#define LANG_JAPANESE 0x11
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
