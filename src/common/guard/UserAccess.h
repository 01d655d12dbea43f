// src/common/guard/UserAccess.h: what the user who started an elevated program could do.
#pragma once

#include <windows.h>

// What the user who started this program could do, asked of that user's own token.
// Elevated on a user's behalf (Vista on), the user's token is the elevated token's
// linked one, put in *token; where there is none (2000, XP, elevation off or not in
// force) the program runs as the user itself and *token is NULL: no check is needed.
// 0 when elevated but the user's token cannot be had: the user may then do nothing.
// The caller owns the token (OwnedHandle::Receive() takes it).
int AcquireUserToken(HANDLE* token);
// The decisions, for a token (an impersonation token, identification level is enough)
// and file or folder descriptors with owner, group and access list: all of `access`
// (generic rights mapped as for files) granted; deleting an entry allowed by DELETE on
// its own descriptor or FILE_DELETE_CHILD on its folder's (either may be NULL).
int TokenMayAccess(HANDLE token, PSECURITY_DESCRIPTOR descriptor, DWORD access);
int TokenMayDeleteEntry(HANDLE token, PSECURITY_DESCRIPTOR file, PSECURITY_DESCRIPTOR folder);
// The same for the objects behind handles opened with READ_CONTROL, their descriptors
// read through the handles; a NULL user token (no check needed) allows everything.
int UserMayAccess(HANDLE userToken, HANDLE object, DWORD access);
int UserMayDelete(HANDLE userToken, HANDLE folder, HANDLE file);
