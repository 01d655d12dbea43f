// tests/harness/ResourceReader.h: resources of a built executable, read back as data.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace resources
{

// The languages the programs carry their resources in.
const WORD English = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const WORD Japanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

// The resource's bytes in exactly this language; empty when there is none.
std::vector<uint8_t> Load(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// Languages in which the resource exists.
std::vector<WORD> Languages(HMODULE module, LPCWSTR type, LPCWSTR name);

// A class, text or menu field of a dialog template: an ordinal or a string.
struct NameOrOrdinal
{
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::wstring name;
};

struct DialogItem
{
    DWORD helpId, exStyle, style;
    short x, y, cx, cy;
    DWORD id;
    NameOrOrdinal windowClass, text;
    WORD extraCount;
};

struct DialogTemplate
{
    WORD version, signature;
    DWORD helpId, exStyle, style;
    WORD itemCount;
    short x, y, cx, cy;
    NameOrOrdinal menu, windowClass;
    std::wstring caption;
    WORD pointSize, weight;
    BYTE italic, charset;
    std::wstring typeface;
    std::vector<DialogItem> items;
    size_t bytesParsed; // where the last item ended
};

// Parses an extended template; false when the bytes run out or it is not one.
bool ParseExtendedDialog(const std::vector<uint8_t>& bytes, DialogTemplate& out);

} // namespace resources
