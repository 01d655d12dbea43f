// src/common/ResourceIds.h: resource ids shared by the code, the resource scripts and
// the host tool that writes the dialog templates. Plain defines, no includes, so a
// native build-time tool can read them too.
#pragma once

#define IDD_WIZARD 101
#define IDI_SETUP 102
#define IDB_BANNER 119 // for 96 DPI
// The banner drawn for the place it has at 120, 144 and 192 DPI, carried LZMA-packed
// as resources of type "BANNER".
#define IDB_BANNER_120 120
#define IDB_BANNER_144 144
#define IDB_BANNER_192 192

#define IDC_TITLE 1001
#define IDC_MESSAGE 1002
#define IDC_BACK 1003
#define IDC_NEXT 1004
#define IDC_LICENSE_TEXT 1005
#define IDC_DISAGREE 1006
#define IDC_AGREE 1007
#define IDC_LICENSE_PROMPT 1008
