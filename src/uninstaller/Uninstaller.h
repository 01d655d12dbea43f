// src/uninstaller/Uninstaller.h: the product's uninstaller, every concern at once (each
// header below may be included alone). The installed copy checks its command line,
// asks, hands over to a copy of itself in a folder of its own and waits; the copy
// removes what the setup installed and ends the installed copy with the result.
#pragma once

#include "common/Common.h"
#include "uninstaller/CommandLine.h"
#include "uninstaller/HandOver.h"
#include "uninstaller/Removal.h"
#include "uninstaller/Result.h"
#include "uninstaller/Text.h"
#include "uninstaller/UninstallerIds.h"
