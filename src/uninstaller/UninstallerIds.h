// src/uninstaller/UninstallerIds.h: resource ids of the uninstaller, shared by its
// code and its resource scripts.
#pragma once

// The setup's icon, under the setup's id.
#define IDI_UNINSTALLER 102

// String-table entries; "%s" in them is the product title.
#define IDS_U_PRODUCT_NAME 201
#define IDS_U_CONFIRM 202
#define IDS_U_DONE 203
#define IDS_U_PENDING 204
#define IDS_U_RUNNING 205
#define IDS_U_BADARGS 206
#define IDS_U_INCOMPLETE 207
#define IDS_U_BUSY 208
