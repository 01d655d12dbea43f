// src/common/guard/UserKeys.h: keys in the user's hive, opened level by level.
#pragma once

#include <windows.h>

// Registry keys in the user's hive, opened one level at a time with REG_OPTION_OPEN_LINK:
// a level that is a registry link is never followed, but refused.
enum KeyState
{
    KeyOpened,  // the key is held
    KeyMissing, // a level does not exist (only when not creating)
    KeyIsLink,  // a level is a registry link
    KeyFailed   // a level could not be opened or created
};
// One level, `name` (no backslash), below `parent`; KEY_QUERY_VALUE is always added.
KeyState OpenKeyLevel(HKEY parent, const wchar_t* name, REGSAM access, int create, HKEY* key);
// The levels of the settings key below HKCU, outermost first.
enum SettingsLevel
{
    SettingsSoftware, // Software
    SettingsMaker,    // Software\tolva
    SettingsProduct,  // Software\tolva\Corvane
    SettingsLevelCount
};
// Opens the settings key down to `deepest` one level at a time, each checked and held
// only until the next is open; the deepest with `access`, created when `create` is
// nonzero. When it is not opened, `failedLevel` names the level the walk stopped at.
KeyState OpenSettingsLevels(int deepest, REGSAM access, int create, HKEY* key, int* failedLevel);
// HKCU\Software\tolva\Corvane, opened as OpenSettingsLevels does.
KeyState OpenSettingsKey(REGSAM access, int create, HKEY* productKey);
// The path of `level` below HKCU ("Software\tolva" for SettingsMaker) into
// SETTINGS_SUBKEY_CHARS characters; 0 when there is no such level.
int ComposeSettingsLevel(int level, wchar_t* out);
// Deletes the key behind `key` (opened with DELETE) through that handle, never by name,
// when it holds no value and no subkey: 1 deleted, 0 kept as it holds something, -1
// when it could not be looked at or deleted. The handle is still to be closed.
int DeleteEmptyKey(HKEY key);
