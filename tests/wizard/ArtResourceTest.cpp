// The banner, the icon group, the manifest and the version block of the real
// Corvane_Setup.exe, read back from the executable.
#include "harness/ResourceReader.h"

#include "common/Constants.h"
#include "common/Owned.h"
#include "harness/Driver.h"
#include "wizard/Wizard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include "corvane_identity.h"

namespace
{

using resources::English;
using resources::Japanese;

// Opens the setup as data for each test, so nothing in it runs and the tests share no handle.
class SetupResources : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::wstring path = driver::PathFromEnvironment(L"CORVANE_SETUP_EXE");
        module.Reset(LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_NE(nullptr, module.Get()) << driver::Narrow(path);
    }
    // Comparing this whole list with a single language shows two things at once: the resource
    // exists, and no second copy is stored under another language.
    std::vector<WORD> LanguagesOf(LPCWSTR type, LPCWSTR name)
    {
        return resources::Languages(module.Get(), type, name);
    }
    OwnedModule module;
};

// Copies the header out, so the bytes need no particular alignment. Input shorter than 40 bytes
// gives a header of zeros, which then fails the callers' checks instead of being read past its
// end.
BITMAPINFOHEADER HeaderOf(const std::vector<uint8_t>& bytes)
{
    BITMAPINFOHEADER header;
    ZeroMemory(&header, sizeof(header));
    if (bytes.size() >= sizeof(header))
        memcpy(&header, bytes.data(), sizeof(header));
    return header;
}

TEST_F(SetupResources, BannerIsA48By48UncompressedDib)
{
    EXPECT_EQ(std::vector<WORD>{Japanese}, LanguagesOf(RT_BITMAP, MAKEINTRESOURCEW(IDB_BANNER)));
    std::vector<uint8_t> banner =
        resources::Load(module.Get(), RT_BITMAP, MAKEINTRESOURCEW(IDB_BANNER), Japanese);
    // A bitmap resource has no 14-byte file header: 40 bytes of info header and 48 rows of 48 * 3
    // = 144 bytes make 6952. A row of 144 bytes is already a multiple of 4 and needs no padding.
    // The pixel reads below rely on this size.
    ASSERT_EQ(6952u, banner.size());
    BITMAPINFOHEADER header = HeaderOf(banner);
    EXPECT_EQ(40u, header.biSize);
    EXPECT_EQ(48, header.biWidth);
    EXPECT_EQ(48, header.biHeight); // positive: rows bottom-up
    EXPECT_EQ(1, header.biPlanes);
    EXPECT_EQ(24, header.biBitCount);
    EXPECT_EQ(static_cast<DWORD>(BI_RGB), header.biCompression);
    EXPECT_EQ(0u, header.biClrUsed); // no colour table
    // A picture, not a blank: the corners are the header band's white, the middle is not.
    const uint8_t* pixels = banner.data() + 40;
    // Rows run bottom-up, so the first byte belongs to the bottom left pixel.
    EXPECT_EQ(0xFF, pixels[0]);
    // Row 24, column 24: 24 * 144 + 24 * 3 = 3528 bytes into the pixels.
    const uint8_t* middle = pixels + 24 * 144 + 24 * 3;
    EXPECT_FALSE(middle[0] == 0xFF && middle[1] == 0xFF && middle[2] == 0xFF);
}

// The file the art generator drew, read from the build tree.
std::vector<uint8_t> ArtFile(const char* name)
{
    // The variable holds a Unix path, which has to become a Windows path before this Windows
    // program can open the file.
    std::string path = driver::Narrow(driver::WindowsPathFromUnix(
                           driver::Narrow(driver::Environment(L"CORVANE_ART_DIR")))) +
                       "\\" + name;
    // Binary mode keeps line-end translation from altering the bytes. A file that cannot be opened
    // gives an empty vector, which the callers catch by comparing its size with BannerFileBytes.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>());
}

// One packed banner: its resource id, the length of its side in pixels, and the drawn file it must
// decode to.
struct PackedBanner
{
    WORD id;
    int pixels;
    const char* file;
};
// The sides are the plain banner's 48 pixels enlarged by 1.25, 1.5 and 2.
const PackedBanner PackedBanners[] = {
    {IDB_BANNER_120, 60, "banner-120.bmp"},
    {IDB_BANNER_144, 72, "banner-144.bmp"},
    {IDB_BANNER_192, 96, "banner-192.bmp"},
};

TEST_F(SetupResources, LargerBannersArePackedAndDecodeToTheDrawnFiles)
{
    for (const PackedBanner& want : PackedBanners)
    {
        SCOPED_TRACE("banner " + std::to_string(want.id));
        // Packed only: a plain bitmap of the same id would carry it twice.
        EXPECT_TRUE(LanguagesOf(RT_BITMAP, MAKEINTRESOURCEW(want.id)).empty());
        EXPECT_EQ(std::vector<WORD>{Japanese}, LanguagesOf(L"BANNER", MAKEINTRESOURCEW(want.id)));
        std::vector<uint8_t> packed =
            resources::Load(module.Get(), L"BANNER", MAKEINTRESOURCEW(want.id), Japanese);
        std::vector<uint8_t> drawn = ArtFile(want.file);
        // Stops on a missing or wrong drawing, since its size sets the limit for the packed size
        // and the number of unpacked bytes compared. For 72 pixels it is 54 + 72 * 216 = 15606.
        ASSERT_EQ(BannerFileBytes(want.pixels), drawn.size());
        // The packed form must stay below a quarter of the drawing: for 15606 bytes, below 3901.
        EXPECT_LT(packed.size(), drawn.size() / 4) << "hardly packed";

        OwnedHeapBlock file;
        // The unpacked block is a whole bitmap file, file header included, so it can be compared
        // byte for byte with the drawing.
        ASSERT_TRUE(UnpackBanner(module.Get(), want.id, want.pixels, &file));
        const uint8_t* bytes = static_cast<const uint8_t*>(file.Get());
        EXPECT_TRUE(std::vector<uint8_t>(bytes, bytes + drawn.size()) == drawn);
        // Asked for another size, the same stream is refused rather than misread.
        OwnedHeapBlock other;
        // For the 60-pixel banner this asks for 72, a size the setup does have, so the refusal
        // must come from the stream not matching the size and not from the size alone.
        EXPECT_FALSE(UnpackBanner(module.Get(), want.id, want.pixels + 12, &other));
        // A refusal must leave the caller's block empty, with no half-unpacked data to use or
        // free.
        EXPECT_FALSE(other.IsHeld());
    }
    // 119 is a plain bitmap only; an id the setup has no packed banner of is refused.
    OwnedHeapBlock none;
    EXPECT_FALSE(UnpackBanner(module.Get(), IDB_BANNER, 48, &none));
    EXPECT_FALSE(UnpackBanner(module.Get(), 133, 66, &none));
}

TEST(BannerFile, OnlyTheBannersOwnLayoutIsTaken)
{
    std::vector<uint8_t> good = ArtFile("banner-144.bmp");
    ASSERT_EQ(BannerFileBytes(72), good.size());
    // The rows start after the 14-byte file header and the 40-byte info header. The result points
    // into the caller's buffer, so it lasts only as long as that buffer.
    EXPECT_EQ(good.data() + 54, BannerPixelRows(good.data(), good.size(), 72));
    EXPECT_EQ(nullptr, BannerPixelRows(good.data(), good.size(), 60)) << "another size";
    // The buffer is still whole and only the stated size is one less, so this checks that the
    // function goes by the size it is given.
    EXPECT_EQ(nullptr, BannerPixelRows(good.data(), good.size() - 1, 72)) << "cut short";
    // Sides outside the accepted range have a file size of 0, here shown for 0 and 257.
    EXPECT_EQ(0u, BannerFileBytes(0));
    EXPECT_EQ(0u, BannerFileBytes(257));

    // One field changed at a time, at its offset in the file.
    const struct
    {
        // Offsets count from the start of the file, so a field of the info header lies 14 bytes
        // further than in the structure: the width is at 14 + 4 = 18 and the number of colours
        // used at 14 + 32 = 46.
        const char* what;
        size_t offset;
        uint32_t value;
        int bytes;
    } cases[] = {
        {"not BM", 0, 0x4D41, 2},       {"file size", 2, 100, 4},
        {"rows elsewhere", 10, 58, 4},  {"older header", 14, 12, 4},
        {"width", 18, 71, 4},           {"top-down", 22, static_cast<uint32_t>(-72), 4},
        {"two planes", 26, 2, 2},       {"32 bits", 28, 32, 2},
        {"run-length", 30, BI_RLE8, 4}, {"colour table", 46, 16, 4},
    };
    for (const auto& c : cases)
    {
        // Each row starts from an intact copy, so the refusal can only come from the one field it
        // changes.
        std::vector<uint8_t> bad = good;
        // Writes the value low byte first, as the format stores it: -72 becomes B8 FF FF FF at
        // offsets 22 to 25, and 0x4D41 becomes the letters "AM" in place of "BM".
        for (int i = 0; i < c.bytes; ++i)
            bad[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        EXPECT_EQ(nullptr, BannerPixelRows(bad.data(), bad.size(), 72)) << c.what;
    }
}

#pragma pack(push, 2)
// An entry as stored in the group resource. Packing to 2 bytes keeps it at 14; with the usual
// alignment the DWORD would pad it to 16, and every entry after the first would be read from the
// wrong place.
struct GroupEntry
{
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// What one image must be, both in its group entry and in its own resource. The colour count is 0
// for 256 colours or more, because the entry has just one byte for it.
struct ExpectedIcon
{
    WORD id;
    int size, colourCount, bits;
    DWORD bytes;
};

// The byte counts add up from header, palette, pixels and the 1-bit mask, whose rows are padded to
// 4 bytes. Image 2 is 40 + 16 * 4 + 32 * 16 + 32 * 4 = 744; image 7 has no palette and is 40 + 48
// * 192 + 48 * 8 = 9640.
const ExpectedIcon Icons[9] = {
    {1, 48, 16, 4, 1640}, {2, 32, 16, 4, 744},  {3, 16, 16, 4, 296},
    {4, 48, 0, 8, 3752},  {5, 32, 0, 8, 2216},  {6, 16, 0, 8, 1384},
    {7, 48, 0, 32, 9640}, {8, 32, 0, 32, 4264}, {9, 16, 0, 32, 1128},
};

TEST_F(SetupResources, IconGroupHoldsTheNineImagesAsDibs)
{
    EXPECT_EQ(std::vector<WORD>{Japanese}, LanguagesOf(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_SETUP)));
    std::vector<uint8_t> group =
        resources::Load(module.Get(), RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_SETUP), Japanese);
    // The exact size, 6 + 9 * 14 = 132, makes the reads through both casts below stay inside the
    // vector.
    ASSERT_EQ(6u + 9u * sizeof(GroupEntry), group.size());
    // Three words lead the group: a reserved 0, the type, which is 1 for icons, and the number of
    // images.
    const WORD* head = reinterpret_cast<const WORD*>(group.data());
    EXPECT_EQ(0, head[0]);
    EXPECT_EQ(1, head[1]);
    ASSERT_EQ(9, head[2]);
    const GroupEntry* entries = reinterpret_cast<const GroupEntry*>(group.data() + 6);
    for (const ExpectedIcon& want : Icons)
    {
        SCOPED_TRACE("icon " + std::to_string(want.id));
        // Ids run from 1 in the order of the entries, so id 1 is entries[0]. The id check that
        // follows fails if the order ever changes.
        const GroupEntry& entry = entries[want.id - 1];
        EXPECT_EQ(want.id, entry.id);
        EXPECT_EQ(want.size, entry.width);
        EXPECT_EQ(want.size, entry.height);
        EXPECT_EQ(want.colourCount, entry.colourCount);
        EXPECT_EQ(1, entry.planes);
        EXPECT_EQ(want.bits, entry.bitCount);
        EXPECT_EQ(want.bytes, entry.bytes);

        EXPECT_EQ(std::vector<WORD>{Japanese}, LanguagesOf(RT_ICON, MAKEINTRESOURCEW(want.id)));
        std::vector<uint8_t> image =
            resources::Load(module.Get(), RT_ICON, MAKEINTRESOURCEW(want.id), Japanese);
        ASSERT_EQ(want.bytes, image.size());
        BITMAPINFOHEADER header = HeaderOf(image); // a PNG would start with 0x89 'P'
        EXPECT_EQ(40u, header.biSize);
        EXPECT_EQ(want.size, header.biWidth);
        // An icon's header counts the rows of the mask as well as those of the picture, so a
        // 48-pixel image states a height of 96.
        EXPECT_EQ(want.size * 2, header.biHeight);
        EXPECT_EQ(1, header.biPlanes);
        EXPECT_EQ(want.bits, header.biBitCount);
        EXPECT_EQ(static_cast<DWORD>(BI_RGB), header.biCompression);
    }
}

TEST_F(SetupResources, TrueColourImagesHaveAGradedAlphaChannel)
{
    // Ids 7 to 9 are the 32-bit images in the Icons table; the others have no alpha channel to
    // look at.
    for (WORD id = 7; id <= 9; ++id)
    {
        std::vector<uint8_t> image =
            resources::Load(module.Get(), RT_ICON, MAKEINTRESOURCEW(id), Japanese);
        ASSERT_GT(image.size(), 40u);
        BITMAPINFOHEADER header = HeaderOf(image);
        // The width is squared because the stated height is doubled by the mask: a 16-pixel image
        // has 256 pixels, not 512.
        size_t pixels = static_cast<size_t>(header.biWidth) * header.biWidth;
        std::set<int> alphas;
        // Pixels are stored as blue, green, red, alpha, so the first alpha byte is at 40 + 3 = 43
        // and the next at 47. The set keeps one of each value, and its size is the number of
        // distinct levels.
        for (size_t i = 0; i < pixels; ++i)
            alphas.insert(image[40 + i * 4 + 3]);
        SCOPED_TRACE("icon " + std::to_string(id));
        EXPECT_EQ(1u, alphas.count(0));   // transparent surroundings
        EXPECT_EQ(1u, alphas.count(255)); // an opaque body
        EXPECT_GE(alphas.size(), 8u);     // and steps in between
    }
}

TEST_F(SetupResources, TheSystemMakesIconsOfTheGroup)
{
    // The loader picks images from the group: what the setup's window shows.
    for (int size : {16, 32, 48})
    {
        // Loaded without LR_SHARED, so the icon belongs to the caller and has to be destroyed.
        OwnedIcon icon(static_cast<HICON>(
            LoadImageW(module.Get(), MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON, size, size, 0)));
        ASSERT_NE(nullptr, icon.Get()) << size;
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(icon.Get(), &info));
        OwnedGdi<HBITMAP> color(info.hbmColor), mask(info.hbmMask); // the caller's copies
        BITMAP bitmap;
        GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
        EXPECT_EQ(size, bitmap.bmWidth);
    }
}

// Builds the string from the resource's exact length, because a manifest has no terminating null
// that would end a search.
std::string ResourceText(HMODULE module, LPCWSTR type, WORD name, WORD language)
{
    std::vector<uint8_t> bytes = resources::Load(module, type, MAKEINTRESOURCEW(name), language);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(SetupResources, ManifestAsksForAdministratorAndCommonControls6)
{
    EXPECT_EQ(std::vector<WORD>{English}, LanguagesOf(RT_MANIFEST, MAKEINTRESOURCEW(1)));
    std::string manifest = ResourceText(module.Get(), RT_MANIFEST, 1, English);
    ASSERT_FALSE(manifest.empty());
    // Each text is matched byte for byte, so a manifest with the same meaning but other spacing or
    // attribute order fails too.
    const char* wanted[] = {
        "manifestVersion=\"1.0\"",
        "<assemblyIdentity version=\"" CORVANE_ASSEMBLY_VERSION "\" processorArchitecture=\"X86\"",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
        "processorArchitecture=\"X86\" "
        "publicKeyToken=\"6595b64144ccf1df\" language=\"*\"",
        "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">",
        "<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>",
    };
    for (const char* text : wanted)
        EXPECT_NE(std::string::npos, manifest.find(text)) << text;
    // The program's own identity is a win32 assembly too.
    size_t own = manifest.find("<assemblyIdentity version=\"" CORVANE_ASSEMBLY_VERSION "\"");
    ASSERT_NE(std::string::npos, own);
    // Cut from the tag's start to its closing "/>", so the type has to stand in the program's own
    // element; a search of the whole manifest could find it in the Common-Controls identity
    // instead.
    std::string ownIdentity = manifest.substr(own, manifest.find("/>", own) - own);
    EXPECT_NE(std::string::npos, ownIdentity.find("type=\"win32\""));
}

// What the system's loader reads from a manifest: an activation context made from the
// setup's manifest resource, and its settings and compatibility entries asked back.
class ManifestContext
{
  public:
    explicit ManifestContext(const std::wstring& path)
    {
        ACTCTXW context;
        ZeroMemory(&context, sizeof(context));
        context.cbSize = sizeof(context);
        // Without this flag the resource name below would be ignored.
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.lpSource = path.c_str();
        context.lpResourceName = MAKEINTRESOURCEW(1);
        // CreateActCtxW reports failure as INVALID_HANDLE_VALUE and not as NULL, so Made and the
        // destructor compare with that value.
        handle = CreateActCtxW(&context);
    }
    ~ManifestContext()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ReleaseActCtx(handle);
    }
    bool Made() const
    {
        return handle != INVALID_HANDLE_VALUE;
    }
    // A windowsSettings value; "(none)" when the context has none.
    std::wstring Setting(const wchar_t* space, const wchar_t* name) const
    {
        typedef BOOL(WINAPI * Query)(DWORD, HANDLE, PCWSTR, PCWSTR, PWSTR, SIZE_T, SIZE_T*);
        // Looked up at run time, so the test program starts even where kernel32 lacks the
        // function; the setting then reads as "(none)".
        Query query = reinterpret_cast<Query>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "QueryActCtxSettingsW")));
        wchar_t value[64] = L"";
        SIZE_T written = 0;
        // The size is in characters, not bytes. A value that does not fit makes the call fail and
        // also reads as "(none)".
        if (query == NULL || !query(0, handle, space, name, value, 64, &written))
            return L"(none)";
        return value;
    }
    // The supportedOS ids, lower case, with braces.
    std::set<std::string> SupportedSystems() const
    {
        std::set<std::string> ids;
        uint8_t buffer[1024];
        SIZE_T written = 0;
        const ULONG compatibility = 6; // CompatibilityInformationInActivationContext
        // A failed query gives an empty set, which the caller sees as a mismatch with the systems
        // it expects.
        if (!QueryActCtxW(0, handle, NULL, compatibility, buffer, sizeof(buffer), &written) ||
            written < sizeof(DWORD))
            return ids;
        DWORD count = *reinterpret_cast<const DWORD*>(buffer);
        // An element is a GUID and a type, followed on Windows 10 and later (and Wine) by
        // the highest version tested, which aligns the elements on 8 bytes: the layout is
        // the one the answer's length fits.
        size_t first = sizeof(DWORD), element = 0;
        // With five systems the short layout answers 4 + 5 * 20 = 104 bytes. The long one answers
        // 8 + 5 * 32 = 168, where 164 does not divide by 5 but 160 / 5 is 32. If neither fits,
        // element stays 0 and nothing is read.
        if (count > 0 && (written - 4) % count == 0 && (written - 4) / count == 20)
            element = 20;
        else if (count > 0 && (written - 8) % count == 0 && (written - 8) / count == 32)
            first = 8, element = 32;
        // The layout was accepted only when count elements fill the answer exactly, so no element
        // reaches past the bytes written.
        for (DWORD i = 0; i < count && element != 0; ++i)
        {
            const uint8_t* at = buffer + first + i * element;
            GUID id;
            // Copied out because a byte buffer promises no alignment for a GUID.
            memcpy(&id, at, sizeof(id));
            DWORD type;
            memcpy(&type, at + sizeof(id), sizeof(type));
            if (type != 1) // ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS
                continue;
            // A GUID in braces takes 38 characters and its terminating null, so 40 is enough.
            char text[40];
            snprintf(text, sizeof(text), "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                     static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0],
                     id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                     id.Data4[7]);
            ids.insert(text);
        }
        return ids;
    }

  private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};

TEST_F(SetupResources, ManifestDeclaresDpiAwarenessAndTheSupportedSystems)
{
    std::string manifest = ResourceText(module.Get(), RT_MANIFEST, 1, English);
    // As written: system aware in both forms, inside the v3 application element.
    size_t application = manifest.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">");
    ASSERT_NE(std::string::npos, application);
    const char* settings[] = {
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
        "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">system"
        "</dpiAwareness>",
    };
    // The search starts at the application tag, so a setting that stands before it does not count.
    for (const char* text : settings)
        EXPECT_NE(std::string::npos, manifest.find(text, application)) << text;

    // As the system reads it.
    std::wstring path = driver::PathFromEnvironment(L"CORVANE_SETUP_EXE");
    ManifestContext context(path);
    ASSERT_TRUE(context.Made()) << "the system cannot read the manifest, error " << GetLastError();
    // A setting is found by its namespace and name together, so each of the two forms is asked for
    // under its own year's namespace.
    EXPECT_EQ(
        std::wstring(L"true"),
        context.Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"));
    EXPECT_EQ(
        std::wstring(L"system"),
        context.Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"));
    // Vista, 7, 8, 8.1, and 10 and 11.
    const std::set<std::string> systems = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
    };
    // Whole sets are compared: an additional system fails as a missing one does, while the order
    // in the manifest does not matter.
    EXPECT_EQ(systems, context.SupportedSystems());
}

} // namespace
