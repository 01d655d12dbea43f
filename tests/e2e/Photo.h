// tests/e2e/Photo.h: asks the script that started a driver to photograph a window.
// The driver writes "x y width height" to <folder>\<name>.request and waits for
// <name>.done; the script crops the screen to that box.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace e2e
{

// Waits until `window` is painted, asks for its photo and waits until it is taken.
::testing::AssertionResult RequestPhoto(HWND window, const std::wstring& folder,
                                        const std::wstring& name);

} // namespace e2e
