// tests/harness/PipeWatch.h: a named pipe server that notes whether anyone connected,
// for tests that hand a pipe's name to a program that must never open it.
#pragma once

#include <windows.h>

#include <string>

#include "common/Owned.h"

namespace pipewatch
{

// One listening instance of \\.\pipe\<name>, waiting without blocking anyone.
class PipeWatch
{
  public:
    PipeWatch() = default;
    ~PipeWatch();
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    bool Listen(const std::wstring& name);
    // Whether a client has connected (or connected and gone) since Listen.
    bool Connected();
    std::wstring Path() const
    {
        return path;
    }

  private:
    std::wstring path;
    OwnedHandle event;
    OwnedHandle pipe; // closed before the event its waiting connect signals
    OVERLAPPED overlapped = {};
    bool connectedAtOnce = false;
};

// Whether a client's open of the watched pipe shows as a connection here: what tells
// that a watch which saw nothing means nothing connected.
bool ConnectionsShow();

} // namespace pipewatch
