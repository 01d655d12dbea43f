// Whether a folder's descriptor leaves it to Administrators, SYSTEM and TrustedInstaller:
// the decision the setup and the uninstaller make on a product folder that stood, on
// descriptors the test makes (Wine keeps none that a program sets).
#include "common/guard/ProductFolders.h"
#include "common/Owned.h"

#include <gtest/gtest.h>

#include <sddl.h>

namespace
{

struct TrustCase
{
    const char* name;
    const wchar_t* sddl;
    bool keepsOthersOut;
};

const TrustCase TrustCases[] = {
    {"as the setup makes it", L"O:BAD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)", true},
    {"as Program Files passes it on",
     L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
     L"D:(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
     L"(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
     L"(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)",
     true},
    {"owned by SYSTEM", L"O:SYD:(A;;FA;;;SY)", true},
    {"owned by a user", L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;BA)(A;;FA;;;SY)", false},
    {"owned by Users", L"O:BUD:(A;;FA;;;BA)", false},
    {"Users may modify", L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;BU)", false},
    {"Users get generic write", L"O:BAD:(A;;FA;;;BA)(A;;GW;;;BU)", false},
    {"Everyone may change the access list", L"O:BAD:(A;;FA;;;BA)(A;;WD;;;WD)", false},
    {"Everyone may take ownership", L"O:BAD:(A;;FA;;;BA)(A;;WO;;;WD)", false},
    {"Authenticated Users may delete children", L"O:BAD:(A;;FA;;;BA)(A;;0x40;;;AU)", false},
    {"a user may delete it", L"O:BAD:(A;;FA;;;BA)(A;;SD;;;S-1-5-21-1-2-3-1001)", false},
    {"a user may add files", L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;S-1-5-21-1-2-3-1001)", false},
    {"a user may write attributes", L"O:BAD:(A;;FA;;;BA)(A;;0x100;;;S-1-5-21-1-2-3-1001)", false},
    {"a user may read and run only", L"O:BAD:(A;;FA;;;BA)(A;;FRFX;;;S-1-5-21-1-2-3-1001)", true},
    {"Users' write only inherited to what is made later",
     L"O:BAD:(A;;FA;;;BA)(A;OICIIO;0x1301bf;;;BU)", true},
    {"Users denied, Administrators allowed", L"O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)", true},
    {"owner rights", L"O:BAD:(A;;FA;;;OW)", true},
    {"an empty access list", L"O:BAD:", true},
};

TEST(FolderTrust, OnlyAdministratorsSystemAndTrustedInstallerMayChangeIt)
{
    for (const TrustCase& item : TrustCases)
    {
        SCOPED_TRACE(item.name);
        OwnedLocal descriptor;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            item.sddl, SDDL_REVISION_1, descriptor.Receive(), NULL));
        EXPECT_EQ(item.keepsOthersOut ? 1 : 0, DescriptorKeepsOthersOut(descriptor.Get()));
    }
    EXPECT_EQ(0, DescriptorKeepsOthersOut(NULL));
    // No access list at all lets everyone do everything (made by hand: Wine's SDDL reader
    // gives an empty list for NO_ACCESS_CONTROL).
    SECURITY_DESCRIPTOR open;
    OwnedLocal administrators;
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(ConvertStringSidToSidW(L"BA", administrators.Receive()));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&open, administrators.Get(), FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, NULL, FALSE));
    EXPECT_EQ(0, DescriptorKeepsOthersOut(&open));
}

} // namespace
