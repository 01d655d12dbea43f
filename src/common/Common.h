// src/common/Common.h: every helper of src/common at once, for code that uses many of
// them; each header below serves one concern and may be included alone.
#pragma once

#include "common/Constants.h"
#include "common/ExitCodes.h"
#include "common/LateBound.h"
#include "common/LongPath.h"
#include "common/NtFile.h"
#include "common/Owned.h"
#include "common/PendingRenames.h"
#include "common/Product.h"
#include "common/RenameList.h"
#include "common/ResourceIds.h"
#include "common/ShellLinkFormat.h"
#include "common/Strings.h"
#include "common/System.h"
#include "common/guard/HeldFile.h"
#include "common/guard/Leftovers.h"
#include "common/guard/PinnedFolder.h"
#include "common/guard/ProductFolders.h"
#include "common/guard/Protection.h"
#include "common/guard/UserAccess.h"
#include "common/guard/UserKeys.h"
