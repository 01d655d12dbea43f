// The banner, the icon group, the manifest and the version block of the real
// Corvane_Setup.exe, read back from the executable.
#include "harness/ResourceReader.h"

#include "common/Constants.h"
#include "harness/Driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include "corvane_identity.h"

namespace
{

const WORD English = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const WORD Japanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

class SetupResources : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::wstring path =
            driver::WindowsPathFromUnix(driver::Narrow(driver::Environment(L"CORVANE_SETUP_EXE")));
        module = LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << driver::Narrow(path);
    }
    void TearDown() override
    {
        if (module != NULL)
            FreeLibrary(module);
    }
    std::vector<WORD> LanguagesOf(LPCWSTR type, LPCWSTR name)
    {
        return resources::Languages(module, type, name);
    }
    HMODULE module = NULL;
};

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
        resources::Load(module, RT_BITMAP, MAKEINTRESOURCEW(IDB_BANNER), Japanese);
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
    EXPECT_EQ(0xFF, pixels[0]);
    const uint8_t* middle = pixels + 24 * 144 + 24 * 3;
    EXPECT_FALSE(middle[0] == 0xFF && middle[1] == 0xFF && middle[2] == 0xFF);
}

#pragma pack(push, 2)
struct GroupEntry
{
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

struct ExpectedIcon
{
    WORD id;
    int size, colourCount, bits;
    DWORD bytes;
};

const ExpectedIcon Icons[9] = {
    {1, 48, 16, 4, 1640}, {2, 32, 16, 4, 744},  {3, 16, 16, 4, 296},
    {4, 48, 0, 8, 3752},  {5, 32, 0, 8, 2216},  {6, 16, 0, 8, 1384},
    {7, 48, 0, 32, 9640}, {8, 32, 0, 32, 4264}, {9, 16, 0, 32, 1128},
};

TEST_F(SetupResources, IconGroupHoldsTheNineImagesAsDibs)
{
    EXPECT_EQ(std::vector<WORD>{Japanese}, LanguagesOf(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_SETUP)));
    std::vector<uint8_t> group =
        resources::Load(module, RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_SETUP), Japanese);
    ASSERT_EQ(6u + 9u * sizeof(GroupEntry), group.size());
    const WORD* head = reinterpret_cast<const WORD*>(group.data());
    EXPECT_EQ(0, head[0]);
    EXPECT_EQ(1, head[1]);
    ASSERT_EQ(9, head[2]);
    const GroupEntry* entries = reinterpret_cast<const GroupEntry*>(group.data() + 6);
    for (const ExpectedIcon& want : Icons)
    {
        SCOPED_TRACE("icon " + std::to_string(want.id));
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
            resources::Load(module, RT_ICON, MAKEINTRESOURCEW(want.id), Japanese);
        ASSERT_EQ(want.bytes, image.size());
        BITMAPINFOHEADER header = HeaderOf(image); // a PNG would start with 0x89 'P'
        EXPECT_EQ(40u, header.biSize);
        EXPECT_EQ(want.size, header.biWidth);
        EXPECT_EQ(want.size * 2, header.biHeight);
        EXPECT_EQ(1, header.biPlanes);
        EXPECT_EQ(want.bits, header.biBitCount);
        EXPECT_EQ(static_cast<DWORD>(BI_RGB), header.biCompression);
    }
}

TEST_F(SetupResources, TrueColourImagesHaveAGradedAlphaChannel)
{
    for (WORD id = 7; id <= 9; ++id)
    {
        std::vector<uint8_t> image =
            resources::Load(module, RT_ICON, MAKEINTRESOURCEW(id), Japanese);
        ASSERT_GT(image.size(), 40u);
        BITMAPINFOHEADER header = HeaderOf(image);
        size_t pixels = static_cast<size_t>(header.biWidth) * header.biWidth;
        std::set<int> alphas;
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
        HICON icon = static_cast<HICON>(
            LoadImageW(module, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON, size, size, 0));
        ASSERT_NE(nullptr, icon) << size;
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap;
        GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
        EXPECT_EQ(size, bitmap.bmWidth);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

std::string ResourceText(HMODULE module, LPCWSTR type, WORD name, WORD language)
{
    std::vector<uint8_t> bytes = resources::Load(module, type, MAKEINTRESOURCEW(name), language);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(SetupResources, ManifestAsksForAdministratorAndCommonControls6)
{
    EXPECT_EQ(std::vector<WORD>{English}, LanguagesOf(RT_MANIFEST, MAKEINTRESOURCEW(1)));
    std::string manifest = ResourceText(module, RT_MANIFEST, 1, English);
    ASSERT_FALSE(manifest.empty());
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
    std::string ownIdentity = manifest.substr(own, manifest.find("/>", own) - own);
    EXPECT_NE(std::string::npos, ownIdentity.find("type=\"win32\""));
}

} // namespace
