// tests/harness/ResourceReader.cpp: see ResourceReader.h.
#include "harness/ResourceReader.h"

#include <cstring>

namespace resources
{

std::vector<uint8_t> Load(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    std::vector<uint8_t> bytes;
    // FindResourceExW falls back to other languages: keep only an exact match.
    bool exact = false;
    for (WORD l : Languages(module, type, name))
        exact = exact || l == language;
    HRSRC found = exact ? FindResourceExW(module, type, name, language) : NULL;
    if (found == NULL)
        return bytes;
    DWORD size = SizeofResource(module, found);
    const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    if (data != NULL)
        bytes.assign(data, data + size);
    return bytes;
}

namespace
{
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param)
{
    reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
    return TRUE;
}

struct Cursor
{
    const std::vector<uint8_t>& bytes;
    size_t at;
    bool ok;

    bool Need(size_t count)
    {
        if (!ok || at + count > bytes.size())
            ok = false;
        return ok;
    }
    WORD Word()
    {
        if (!Need(2))
            return 0;
        WORD v = static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return v;
    }
    DWORD Dword()
    {
        DWORD low = Word();
        DWORD high = Word();
        return low | (high << 16);
    }
    BYTE Byte()
    {
        if (!Need(1))
            return 0;
        return bytes[at++];
    }
    std::wstring String()
    {
        std::wstring text;
        for (;;)
        {
            WORD c = Word();
            if (!ok || c == 0)
                return text;
            text.push_back(static_cast<wchar_t>(c));
        }
    }
    NameOrOrdinal Field()
    {
        NameOrOrdinal field;
        if (!Need(2))
            return field;
        WORD first = static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
        if (first == 0xFFFF)
        {
            Word();
            field.isOrdinal = true;
            field.ordinal = Word();
        }
        else
        {
            field.name = String();
        }
        return field;
    }
    void AlignDword()
    {
        at = (at + 3) & ~static_cast<size_t>(3);
    }
};
} // namespace

std::vector<WORD> Languages(HMODULE module, LPCWSTR type, LPCWSTR name)
{
    std::vector<WORD> languages;
    EnumResourceLanguagesW(module, type, name, CollectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

bool ParseExtendedDialog(const std::vector<uint8_t>& bytes, DialogTemplate& out)
{
    Cursor c{bytes, 0, true};
    out.version = c.Word();
    out.signature = c.Word();
    if (out.version != 1 || out.signature != 0xFFFF)
        return false;
    out.helpId = c.Dword();
    out.exStyle = c.Dword();
    out.style = c.Dword();
    out.itemCount = c.Word();
    out.x = static_cast<short>(c.Word());
    out.y = static_cast<short>(c.Word());
    out.cx = static_cast<short>(c.Word());
    out.cy = static_cast<short>(c.Word());
    out.menu = c.Field();
    out.windowClass = c.Field();
    out.caption = c.String();
    if (out.style & (DS_SETFONT | DS_SHELLFONT))
    {
        out.pointSize = c.Word();
        out.weight = c.Word();
        out.italic = c.Byte();
        out.charset = c.Byte();
        out.typeface = c.String();
    }
    out.items.clear();
    for (WORD i = 0; i < out.itemCount && c.ok; ++i)
    {
        c.AlignDword();
        DialogItem item;
        item.helpId = c.Dword();
        item.exStyle = c.Dword();
        item.style = c.Dword();
        item.x = static_cast<short>(c.Word());
        item.y = static_cast<short>(c.Word());
        item.cx = static_cast<short>(c.Word());
        item.cy = static_cast<short>(c.Word());
        item.id = c.Dword();
        item.windowClass = c.Field();
        item.text = c.Field();
        item.extraCount = c.Word();
        c.at += item.extraCount;
        out.items.push_back(item);
    }
    out.bytesParsed = c.at;
    return c.ok && out.items.size() == out.itemCount;
}

} // namespace resources
