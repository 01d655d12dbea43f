// tests/e2e/Photo.cpp: see Photo.h.
#include "e2e/Photo.h"

#include <cstdio>

#include "e2e/Scenario.h"

namespace e2e
{

namespace
{
const DWORD PhotoCeiling = 30000;
}

::testing::AssertionResult RequestPhoto(HWND window, const std::wstring& folder,
                                        const std::wstring& name)
{
    // Painting happens after the window is shown: give it a moment.
    driver::Settle(window, StepCeiling);
    Sleep(300);
    RECT r;
    if (!GetWindowRect(window, &r))
        return ::testing::AssertionFailure() << "the window to photograph is gone";
    std::wstring base = folder + L"\\" + name;
    char box[64];
    snprintf(box, sizeof(box), "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left,
             r.bottom - r.top);
    // Renamed into place, so the script never reads half a request.
    std::wstring request = base + L".request";
    if (!driver::WriteWholeFile(request + L".new", box) ||
        !MoveFileExW((request + L".new").c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING))
        return ::testing::AssertionFailure() << "cannot write " << driver::Narrow(request);
    std::wstring done = base + L".done";
    DWORD start = GetTickCount();
    while (!driver::FileExists(done))
    {
        if (GetTickCount() - start >= PhotoCeiling)
            return ::testing::AssertionFailure() << "nobody photographed " << driver::Narrow(name);
        Sleep(20);
    }
    return ::testing::AssertionSuccess();
}

} // namespace e2e
