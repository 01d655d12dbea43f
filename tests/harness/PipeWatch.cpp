// tests/harness/PipeWatch.cpp: an overlapped ConnectNamedPipe whose event tells of a
// client, looked at without waiting.
#include "harness/PipeWatch.h"

namespace pipewatch
{

PipeWatch::~PipeWatch()
{
    if (pipe.IsHeld())
        CancelIo(pipe.Get());
}

bool PipeWatch::Listen(const std::wstring& name)
{
    path = L"\\\\.\\pipe\\" + name;
    event.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
    if (!event.IsHeld())
        return false;
    pipe.Reset(CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, NULL));
    if (!pipe.IsHeld())
        return false;
    overlapped.hEvent = event.Get();
    if (ConnectNamedPipe(pipe.Get(), &overlapped))
        return true;
    DWORD error = GetLastError();
    connectedAtOnce = error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA;
    return error == ERROR_IO_PENDING || connectedAtOnce;
}

bool PipeWatch::Connected()
{
    return connectedAtOnce || WaitForSingleObject(event.Get(), 0) == WAIT_OBJECT_0;
}

bool ConnectionsShow()
{
    PipeWatch watch;
    if (!watch.Listen(L"corvane-pipe-calibration-" + std::to_wstring(GetCurrentProcessId())) ||
        watch.Connected())
        return false;
    OwnedHandle client(CreateFileW(watch.Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL,
                                   OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                   NULL));
    if (!client.IsHeld())
        return false;
    client.Reset(NULL);
    return watch.Connected();
}

} // namespace pipewatch
