// src/wizard/Banner.cpp: the larger banners, carried LZMA-packed, decoded in memory
// into a bitmap for the banner static.
#include "wizard/Wizard.h"

#include <string.h>

#include "payload/LzmaStream.h"

namespace
{

const wchar_t PackedBannerType[] = L"BANNER";
// Well above the largest banner drawn: anything larger, or packed with a dictionary
// larger than the decoder should allocate for it, is not one of ours.
const int MaxBannerPixels = 256;
const DWORD MaxBannerDictionary = 1u << 20;
const size_t FileHeaderBytes = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

size_t RowBytes(int pixels)
{
    return (static_cast<size_t>(pixels) * 3 + 3) & ~static_cast<size_t>(3);
}

DWORD ReadLittle32(const BYTE* at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<DWORD>(at[3]) << 24);
}

struct MemoryReader
{
    ISeqInStream stream; // first, so that the SDK's pointer is the reader's
    const BYTE* at;
    size_t left;
};

struct MemoryWriter
{
    ISeqOutStream stream;
    BYTE* at;
    size_t left;
};

SRes ReadFromMemory(LzmaReaderSelf p, void* buffer, size_t* size)
{
    MemoryReader* reader = LZMA_SDK_OWNER(MemoryReader, p);
    size_t given = *size < reader->left ? *size : reader->left;
    memcpy(buffer, reader->at, given);
    reader->at += given;
    reader->left -= given;
    *size = given;
    return SZ_OK;
}

// Takes no more than the buffer holds: a stream that decodes to more fails.
size_t WriteToMemory(LzmaWriterSelf p, const void* buffer, size_t size)
{
    MemoryWriter* writer = LZMA_SDK_OWNER(MemoryWriter, p);
    size_t taken = size < writer->left ? size : writer->left;
    memcpy(writer->at, buffer, taken);
    writer->at += taken;
    writer->left -= taken;
    return taken;
}

} // namespace

size_t BannerFileBytes(int pixels)
{
    if (pixels <= 0 || pixels > MaxBannerPixels)
        return 0;
    return FileHeaderBytes + RowBytes(pixels) * pixels;
}

const BYTE* BannerPixelRows(const BYTE* file, size_t size, int pixels)
{
    size_t expected = BannerFileBytes(pixels);
    if (file == NULL || expected == 0 || size != expected)
        return NULL;
    BITMAPFILEHEADER head;
    BITMAPINFOHEADER info;
    memcpy(&head, file, sizeof(head));
    memcpy(&info, file + sizeof(head), sizeof(info));
    // One uncompressed 24-bit picture of the banner's size, bottom-up, no colour table,
    // its rows right after the headers and filling the file.
    if (head.bfType != 0x4D42 || head.bfSize != size || head.bfOffBits != FileHeaderBytes ||
        info.biSize != sizeof(info) || info.biWidth != pixels || info.biHeight != pixels ||
        info.biPlanes != 1 || info.biBitCount != 24 || info.biCompression != BI_RGB ||
        info.biClrUsed != 0)
        return NULL;
    return file + FileHeaderBytes;
}

int UnpackBanner(HMODULE module, WORD id, int pixels, OwnedHeapBlock* file)
{
    file->Reset(NULL);
    size_t expected = BannerFileBytes(pixels);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), PackedBannerType);
    HGLOBAL loaded = found != NULL ? LoadResource(module, found) : NULL;
    const BYTE* packed = loaded != NULL ? static_cast<const BYTE*>(LockResource(loaded)) : NULL;
    DWORD packedSize = found != NULL ? SizeofResource(module, found) : 0;
    if (expected == 0 || packed == NULL || packedSize < LZMA_ALONE_HEADER_SIZE)
        return 0;

    // The header declares the banner's file size exactly and a dictionary it needs.
    UInt64 declared = ReadLittle32(packed + 5) | static_cast<UInt64>(ReadLittle32(packed + 9))
                                                     << 32;
    if (declared != expected || ReadLittle32(packed + 1) > MaxBannerDictionary)
        return 0;

    OwnedHeapBlock decoded(HeapAlloc(GetProcessHeap(), 0, expected));
    if (!decoded.IsHeld())
        return 0;
    MemoryReader reader = {{ReadFromMemory}, packed, packedSize};
    MemoryWriter writer = {{WriteToMemory}, static_cast<BYTE*>(decoded.Get()), expected};
    if (DecodeLzmaStream(&writer.stream, &reader.stream) != SZ_OK || writer.left != 0 ||
        BannerPixelRows(static_cast<const BYTE*>(decoded.Get()), expected, pixels) == NULL)
        return 0;
    file->Reset(decoded.Release());
    return 1;
}

HBITMAP LoadPackedBanner(HMODULE module, WORD id, int pixels)
{
    OwnedHeapBlock file;
    if (!UnpackBanner(module, id, pixels, &file))
        return NULL;
    const BYTE* bytes = static_cast<const BYTE*>(file.Get());
    BITMAPINFO info;
    ZeroMemory(&info, sizeof(info));
    memcpy(&info.bmiHeader, bytes + sizeof(BITMAPFILEHEADER), sizeof(info.bmiHeader));
    void* bits = NULL;
    OwnedGdi<HBITMAP> bitmap(CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0));
    if (!bitmap.IsHeld() || bits == NULL)
        return NULL;
    memcpy(bits, bytes + FileHeaderBytes, RowBytes(pixels) * pixels);
    return bitmap.Release(); // the caller's from here
}
