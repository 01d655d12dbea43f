// The decision of the sweep: which names and descriptors are of a killed run's folder.
// Descriptors are the test's own, so the decision is shown on any system.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include "common/Owned.h"
#include "common/guard/Leftovers.h"

namespace
{

// Runs two decisions over tables of cases: IsPinnedFolderName on a name with a prefix, and
// IsOwnKindOfDescriptor on a candidate descriptor with a reference. The descriptors are written as
// SDDL text, which DescriptorOf turns into binary form just before each comparison, so no folder
// has to exist.
TEST(Leftovers, OnlyTheNamesARunMakesCount)
{
    // A name counts when it is the prefix, exactly 32 hexadecimal digits and ".tmp", with letter
    // case ignored throughout: "CVU…TMP" matches "cvu". A "G" among the digits or ".old" after the
    // ending rules it out.
    const struct
    {
        const wchar_t* name;
        const wchar_t* prefix;
        bool counts;
    } cases[] = {
        {L"cvn0123456789ABCDEF0123456789ABCDEF.tmp", L"cvn", true},
        {L"CVU0123456789abcdef0123456789abcdef.TMP", L"cvu", true},
        {L"cvn0123456789ABCDEF0123456789ABCDEF.tmp", L"cvu", false},
        {L"cvn0123456789ABCDEF0123456789ABCDE.tmp", L"cvn", false},   // 31 digits
        {L"cvn0123456789ABCDEF0123456789ABCDEF0.tmp", L"cvn", false}, // 33 digits
        {L"cvn0123456789ABCDEF0123456789ABCDEG.tmp", L"cvn", false},
        {L"cvn0123456789ABCDEF0123456789ABCDEF.tmp.old", L"cvn", false},
        {L"cvn0123456789ABCDEF0123456789ABCDEF", L"cvn", false},
        {L"cvn", L"cvn", false},
        {L"CVN1A2B.tmp", L"cvn", false}, // the decoder's own temporary file
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.counts, IsPinnedFolderName(c.name, c.prefix) != 0)
            << testing::PrintToString(std::wstring(c.name));
}

// Text that does not convert yields a holder the caller must check before use, as the test below
// does.
OwnedLocal DescriptorOf(const wchar_t* sddl)
{
    OwnedLocal descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                              descriptor.Receive(), NULL))
        descriptor.Release(); // what a failed call left there is not the caller's
    return descriptor;
}

// The protected descriptor as Windows keeps it, and as Wine makes one up from the Unix
// rights when it keeps none; the user stands in as S-1-5-21-1-2-3-1000.
const wchar_t WindowsReference[] =
    L"O:BAD:PAI(A;OICI;FRFX;;;S-1-5-21-1-2-3-1000)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
// Here the user owns the object and has full control, and the DACL is not protected, so the
// conditions met by WindowsReference cannot be asked of a candidate. The rows with this reference
// accept the same descriptor and refuse one with another owner.
const wchar_t WineReference[] =
    L"O:S-1-5-21-1-2-3-1000D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-1-2-3-1000)";

TEST(Leftovers, OnlyDescriptorsOfTheProtectedKindCount)
{
    // Against WindowsReference a candidate need not be equal: another user's SID, missing
    // inheritance flags or fewer grants still count. It fails on another owner, an unprotected or
    // absent DACL, a denying entry, or a right to write, delete or change rights for anyone but
    // Administrators and SYSTEM. In "(A;;WD;;;WD)" the first WD is the right to change the DACL,
    // the second is Everyone.
    const struct
    {
        const char* name;
        const wchar_t* reference;
        const wchar_t* candidate;
        bool counts;
    } cases[] = {
        {"the same", WindowsReference, WindowsReference, true},
        {"another user's run", WindowsReference,
         L"O:BAD:PAI(A;OICI;FRFX;;;S-1-5-21-1-2-3-1001)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", true},
        {"a file of the run", WindowsReference,
         L"O:BAD:PAI(A;;FRFX;;;S-1-5-21-1-2-3-1000)(A;;FA;;;BA)(A;;FA;;;SY)", true},
        {"fewer grants", WindowsReference, L"O:BAD:PAI(A;;FA;;;BA)", true},
        {"owned by the user", WindowsReference,
         L"O:S-1-5-21-1-2-3-1000D:PAI(A;;FA;;;BA)(A;;FA;;;SY)", false},
        {"owned by SYSTEM", WindowsReference, L"O:SYD:PAI(A;;FA;;;BA)(A;;FA;;;SY)", false},
        {"not protected", WindowsReference, L"O:BAD:(A;;FA;;;BA)(A;;FA;;;SY)", false},
        {"the user may write", WindowsReference,
         L"O:BAD:PAI(A;;FRFXFW;;;S-1-5-21-1-2-3-1000)(A;;FA;;;BA)", false},
        {"the users may delete", WindowsReference, L"O:BAD:PAI(A;;SD;;;BU)(A;;FA;;;BA)", false},
        {"everyone may change the rights", WindowsReference, L"O:BAD:PAI(A;;WD;;;WD)(A;;FA;;;BA)",
         false},
        {"a generic grant to the users", WindowsReference, L"O:BAD:PAI(A;;GA;;;BU)(A;;FA;;;BA)",
         false},
        {"a denying entry", WindowsReference, L"O:BAD:PAI(D;;FA;;;BU)(A;;FA;;;BA)", false},
        {"no DACL", WindowsReference, L"O:BAD:NO_ACCESS_CONTROL", false},
        {"as Wine makes one up", WineReference, WineReference, true},
        {"Wine, another owner", WineReference,
         L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-1-2-3-1001)", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OwnedLocal reference = DescriptorOf(c.reference);
        OwnedLocal candidate = DescriptorOf(c.candidate);
        // Stopping here keeps a mistyped SDDL string from passing for a refused descriptor in the
        // rows that expect false.
        ASSERT_NE(nullptr, reference.Get());
        ASSERT_NE(nullptr, candidate.Get());
        // The candidate is passed first and the reference second, the reverse of the table's
        // columns; swapped, a row such as "fewer grants" would ask a different question.
        EXPECT_EQ(c.counts, IsOwnKindOfDescriptor(candidate.Get(), reference.Get()) != 0);
    }
}

} // namespace
