// src/common/ShellLinkFormat.h: the local target path of a shell link (.lnk), read from
// the file's own bytes. Free of Win32, so that it also builds and is fuzzed natively;
// the text is UTF-16 code units on every host.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The fixed header every shell link starts with.
#define SHELL_LINK_HEADER_SIZE 0x4C

// Turns `length` bytes of an ANSI string (no terminator among them) into UTF-16 in
// `out` (`count` units, no terminator written); returns the units written, 0 when the
// text cannot be turned or does not fit.
typedef size_t (*ShellLinkAnsiDecoder)(const char* ansi, size_t length, uint16_t* out,
                                       size_t count);

// The current full path of a folder a link may be anchored to, into `out` (`count`
// units, no terminator written): a known folder by its 16-byte ID, or, where `knownId`
// is NULL, a special folder by its CSIDL. Returns the units written, 0 when unknown.
typedef size_t (*ShellLinkFolderResolver)(const unsigned char* knownId, uint32_t specialId,
                                          uint16_t* out, size_t count);

// The target of a link that names a plain local path: the link-info block's local base
// path (the Unicode one where the block carries it, otherwise the ANSI one through
// `decodeAnsi`) followed by its common path suffix, and only when what the shell opens
// is that same path: the item-ID list (My Computer, the drive, then one item per name,
// each by the long name its extension block holds, otherwise its own) names it, and so
// does each known-folder or special-folder block, which anchors the list's tail to the
// folder's current place (through `resolveFolder`). Every size and offset is checked
// against `size` and against its block, and the extra data is walked to its end.
// Returns the path's length in units, written with a terminating 0 into `target`
// (`count` units); 0, with `target` emptied, for anything else: no link, a link without
// link info, a network target, an item list or a folder block that leads elsewhere, an
// environment-variable target, an installer's (advertised) link or a second item list,
// a size or offset that lies, a string without its terminator, a path that does not fit.
size_t ParseShellLinkTarget(const unsigned char* bytes, size_t size,
                            ShellLinkAnsiDecoder decodeAnsi, ShellLinkFolderResolver resolveFolder,
                            uint16_t* target, size_t count);
