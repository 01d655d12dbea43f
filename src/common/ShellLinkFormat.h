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

// The target of a link that names a plain local path: the link-info block's local base
// path (the Unicode one where the block carries it, otherwise the ANSI one through
// `decodeAnsi`) followed by its common path suffix. Every size and offset is checked
// against `size` and against its block. Returns the path's length in units, written
// with a terminating 0 into `target` (`count` units); 0, with `target` emptied, for
// anything else: no link, a link without link info, a network target, a size or offset
// that lies, a string without its terminator, a path that does not fit.
size_t ParseShellLinkTarget(const unsigned char* bytes, size_t size,
                            ShellLinkAnsiDecoder decodeAnsi, uint16_t* target, size_t count);
