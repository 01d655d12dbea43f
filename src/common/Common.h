// src/common/Common.h: every helper of src/common at once, for code that uses many of
// them; each header below serves one concern and may be included alone.
#pragma once

#include "common/Constants.h"
#include "common/LongPath.h"
#include "common/PendingRenames.h"
#include "common/Product.h"
#include "common/Strings.h"
#include "common/System.h"
#include "common/guard/HeldFile.h"
#include "common/guard/PinnedFolder.h"
#include "common/guard/Protection.h"
#include "common/guard/UserAccess.h"
#include "common/guard/UserKeys.h"
