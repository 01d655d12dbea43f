// tests/native/ShellLinkFormatFuzz.cpp: libFuzzer target for ParseShellLinkTarget on
// arbitrary bytes. The first byte picks the target buffer's size, so that the limit
// falls everywhere; the rest is the link. What the reader answers is checked too.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "ShellLinkFixture.h"
#include "common/ShellLinkFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t count = data[0] < 0x80 ? 260 : data[0] - 0x7F;
    // The link in a block of its own size, so that the sanitizer sees any read past it.
    std::vector<unsigned char> link(data + 1, data + size);
    std::vector<uint16_t> target(count, 'x');
    size_t length = ParseShellLinkTarget(link.empty() ? NULL : link.data(), link.size(),
                                         linkfixture::DecodeAscii, linkfixture::ResolveFolder,
                                         target.data(), count);
    // A path fits with its terminator and holds no 0; no path leaves the buffer empty.
    if (length >= count || target[length] != 0)
        abort();
    for (size_t i = 0; i < length; ++i)
        if (target[i] == 0)
            abort();
    return 0;
}
