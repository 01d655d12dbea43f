// tests/payload/DecodeFileTest.cpp: DecodeFileInPlace on real files, same path and
// different paths, and its failure table.
#include <gtest/gtest.h>

#include "LzmaFixture.h"
#include "TestFiles.h"
#include "harness/Driver.h"
#include "payload/LzmaFileDecoder.h"
#include "payload/Payload.h"
#include "startup/SetupState.h"

namespace
{

using testfiles::Exists;
using testfiles::ReadBytes;

const char OldDestination[] = "an older file at the destination";

// Every test gets its own folder and TEMP, so that the decoder's temporary files can
// be counted: they belong beside the file being decoded, never in TEMP.
class DecodeFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        static int counter = 0;
        ++counter;
        folder = testfiles::NewFolder(L"decode" + std::to_wstring(counter));
        temp = testfiles::NewFolder(L"temp" + std::to_wstring(counter));
        testfiles::SetTempFolder(temp);
    }
    std::vector<std::wstring> TempFiles() const
    {
        std::vector<std::wstring> found = testfiles::EntriesWithPrefix(folder, L"CVN");
        for (const std::wstring& name : testfiles::EntriesWithPrefix(temp, L"CVN"))
            found.push_back(L"TEMP\\" + name);
        return found;
    }
    std::wstring folder;
    std::wstring temp;
};

fixture::StreamOptions Options(bool sizeInHeader, bool endMarker)
{
    fixture::StreamOptions options;
    options.sizeInHeader = sizeInHeader;
    options.endMarker = endMarker;
    return options;
}

struct StreamCase
{
    const char* name;
    std::string stream;
    std::string decoded; // empty with ok false
    bool ok;
};

std::vector<StreamCase> StreamCases()
{
    std::string data = fixture::SampleData(150000, 21);
    std::string declared = fixture::EncodeAlone(data, Options(true, false));
    std::string smallDictionary = declared;
    {
        fixture::StreamOptions options;
        options.dictionarySize = 4096;
        smallDictionary = fixture::EncodeAlone(data, options);
        fixture::SetDictionarySize(smallDictionary, 1000);
    }
    std::string badProperties = declared;
    fixture::SetPropertiesByte(badProperties, 225);

    std::vector<StreamCase> cases;
    cases.push_back({"declared size", declared, data, true});
    cases.push_back({"dictionary below 4096", smallDictionary, data, true});
    cases.push_back(
        {"size unknown, end marker", fixture::EncodeAlone(data, Options(false, true)), data, true});
    cases.push_back(
        {"empty content", fixture::EncodeAlone(std::string(), Options(true, false)), "", true});
    cases.push_back({"under 13 bytes", declared.substr(0, 12), "", false});
    cases.push_back({"properties byte 225", badProperties, "", false});
    cases.push_back({"size unknown, no end marker",
                     fixture::EncodeAlone(data, Options(false, false)), "", false});
    cases.push_back({"input ends before the declared size",
                     declared.substr(0, declared.size() * 2 / 3), "", false});
    return cases;
}

// A same-path decode as the elevated setup makes it (its temporary file protected from
// its creation), or with the user's own token (the system reserves the file's name).
int DecodeSamePath(const std::wstring& path, bool limited, wchar_t* tempName)
{
    if (!limited)
        return DecodeFileNamingTemp(path.c_str(), path.c_str(), tempName);
    testfiles::LimitedToken token;
    EXPECT_TRUE(token.active);
    return DecodeFileNamingTemp(path.c_str(), path.c_str(), tempName);
}

TEST_F(DecodeFile, SamePathReplacesTheSourceOrLeavesItCompressed)
{
    const std::vector<StreamCase> cases = StreamCases();
    int index = 0;
    for (bool limited : {false, true})
        for (const StreamCase& c : cases)
        {
            SCOPED_TRACE(limited ? "with the user's token" : "elevated");
            std::wstring path = folder + L"\\item" + std::to_wstring(index++) + L".bin";
            ASSERT_TRUE(driver::WriteWholeFile(path, c.stream));
            wchar_t tempName[PATH_CHARS];
            EXPECT_EQ(c.ok ? 1 : 0, DecodeSamePath(path, limited, tempName) != 0) << c.name;
            EXPECT_TRUE(ReadBytes(path) == (c.ok ? c.decoded : c.stream)) << c.name;
            // Through a temporary file beside the source; success or failure, none is left.
            EXPECT_EQ(0, _wcsnicmp(tempName, (folder + L"\\CVN").c_str(), folder.size() + 4))
                << c.name;
            EXPECT_TRUE(TempFiles().empty()) << c.name;
            EXPECT_FALSE(Exists(tempName)) << c.name;
        }
}

TEST_F(DecodeFile, SamePathInAnotherAsciiCaseIsTheSamePath)
{
    std::string data = fixture::SampleData(70000, 4);
    std::wstring path = folder + L"\\Module.lzma";
    std::wstring otherCase = folder + L"\\mODULE.LZMA";
    ASSERT_TRUE(driver::WriteWholeFile(path, fixture::EncodeAlone(data)));
    wchar_t tempName[PATH_CHARS];
    ASSERT_NE(0, DecodeFileNamingTemp(path.c_str(), otherCase.c_str(), tempName));
    // Decoded through the temporary file: had it been taken as another path, the
    // output could not have been opened beside the open source.
    EXPECT_TRUE(ReadBytes(path) == data);
    EXPECT_EQ(0, _wcsnicmp(tempName, (folder + L"\\CVN").c_str(), folder.size() + 4));
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(DecodeFile, SamePathInAnyOfItsSpellingsIsReplacedInPlace)
{
    // The decoded file takes the item's name in the system's own form of the path.
    std::string data = fixture::SampleData(40000, 8);
    const std::wstring spellings[] = {
        folder + L"\\plain.lzma",
        L"\\\\?\\" + folder + L"\\prefixed.lzma",
        folder + L"\\.\\dotted.lzma",
    };
    for (const std::wstring& path : spellings)
    {
        ASSERT_TRUE(driver::WriteWholeFile(path, fixture::EncodeAlone(data)))
            << driver::Narrow(path);
        EXPECT_NE(0, DecodeFileInPlace(path.c_str(), path.c_str())) << driver::Narrow(path);
        EXPECT_TRUE(ReadBytes(path) == data) << driver::Narrow(path);
        EXPECT_TRUE(TempFiles().empty()) << driver::Narrow(path);
    }
    EXPECT_EQ(3u, driver::ListFolder(folder).size());
}

TEST_F(DecodeFile, DifferentPathsLeaveTheSourceAndReplaceTheDestination)
{
    int index = 0;
    for (const StreamCase& c : StreamCases())
    {
        std::wstring source = folder + L"\\source" + std::to_wstring(index) + L".lzma";
        std::wstring destination = folder + L"\\destination" + std::to_wstring(index++) + L".bin";
        ASSERT_TRUE(driver::WriteWholeFile(source, c.stream));
        ASSERT_TRUE(driver::WriteWholeFile(destination, OldDestination));
        EXPECT_EQ(c.ok ? 1 : 0, DecodeFileInPlace(source.c_str(), destination.c_str()) != 0)
            << c.name;
        EXPECT_TRUE(ReadBytes(source) == c.stream) << c.name;
        if (c.ok)
            EXPECT_TRUE(ReadBytes(destination) == c.decoded) << c.name;
        else // a decode error deletes the output
            EXPECT_FALSE(Exists(destination)) << c.name;
        EXPECT_TRUE(TempFiles().empty()) << c.name;
    }
}

TEST_F(DecodeFile, FilesThatCannotBeOpenedChangeNothing)
{
    std::string stream = fixture::EncodeAlone(fixture::SampleData(1000, 8));
    std::wstring source = folder + L"\\source.lzma";
    ASSERT_TRUE(driver::WriteWholeFile(source, stream));

    // The source cannot be opened.
    std::wstring absent = folder + L"\\absent.lzma";
    EXPECT_EQ(0, DecodeFileInPlace(absent.c_str(), absent.c_str()));
    EXPECT_EQ(0, DecodeFileInPlace(absent.c_str(), (folder + L"\\out.bin").c_str()));
    EXPECT_FALSE(Exists(absent));
    {
        // Without elevation the system reserves the temporary name as a file first.
        testfiles::LimitedToken limited;
        ASSERT_TRUE(limited.active);
        EXPECT_EQ(0, DecodeFileInPlace(absent.c_str(), absent.c_str()));
    }
    EXPECT_TRUE(TempFiles().empty()) << "a temporary file was left for a missing source";
    EXPECT_FALSE(Exists(folder + L"\\out.bin"));

    // The output cannot be created: nothing is deleted, the source stays.
    std::wstring unreachable = folder + L"\\no such folder\\out.bin";
    EXPECT_EQ(0, DecodeFileInPlace(source.c_str(), unreachable.c_str()));
    EXPECT_TRUE(ReadBytes(source) == stream);

    // A path that names no folder gives the temporary file no place (same path).
    EXPECT_EQ(0, DecodeFileInPlace(L"source.lzma", L"source.lzma"));
    EXPECT_TRUE(ReadBytes(source) == stream);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(DecodeFile, TheTemporaryFileNeverDependsOnTemp)
{
    // TEMP belongs to the user; whatever it names, the decoder works beside its file.
    std::string data = fixture::SampleData(20000, 5);
    std::wstring path = folder + L"\\item.lzma";
    for (const std::wstring& value :
         {folder + L"\\no such temp", std::wstring(L"C:\\") + std::wstring(300, L't')})
    {
        ASSERT_TRUE(driver::WriteWholeFile(path, fixture::EncodeAlone(data)));
        testfiles::SetTempFolder(value);
        EXPECT_NE(0, DecodeFileInPlace(path.c_str(), path.c_str()));
        testfiles::SetTempFolder(temp);
        EXPECT_TRUE(ReadBytes(path) == data);
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(DecodeFile, AFailedReplacementLeavesTheSourceAndDeletesTheTemporaryFile)
{
    std::string stream = fixture::EncodeAlone(fixture::SampleData(5000, 6));
    std::wstring source = folder + L"\\held.lzma";
    ASSERT_TRUE(driver::WriteWholeFile(source, stream));
    // A reader elsewhere that shares reading only: the decoder may read the source,
    // but the decoded file cannot take its place.
    OwnedHandle holder(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    ASSERT_NE(INVALID_HANDLE_VALUE, holder.Get());
    EXPECT_EQ(0, DecodeFileInPlace(source.c_str(), source.c_str()));
    holder.Reset(NULL);
    EXPECT_TRUE(ReadBytes(source) == stream);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(DecodeFile, ADictionaryThatCannotBeAllocatedFails)
{
    std::string stream = fixture::EncodeAlone(fixture::SampleData(1000, 3));
    fixture::SetDictionarySize(stream, 0xFFFFFFFFu);
    std::wstring path = folder + L"\\huge.lzma";
    ASSERT_TRUE(driver::WriteWholeFile(path, stream));
    EXPECT_EQ(0, DecodeFileInPlace(path.c_str(), path.c_str()));
    EXPECT_TRUE(ReadBytes(path) == stream);
}

} // namespace
