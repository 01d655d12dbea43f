// src/common/Owned.h: small owning types for what the system hands out. Each holds one
// object, closes it in its destructor, may be moved but never copied, and gives the raw
// value to the calls that take it. Release() hands the object on without closing it.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>
#include <unknwn.h>

template <typename Traits> class Owned
{
  public:
    typedef typename Traits::Type Type;

    Owned() : value(Traits::Empty()) {}
    explicit Owned(Type held) : value(held) {}
    Owned(Owned&& other) : value(other.Release()) {}
    Owned& operator=(Owned&& other)
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        Reset(Traits::Empty());
    }

    Type Get() const
    {
        return value;
    }
    int IsHeld() const
    {
        return Traits::IsHeld(value);
    }
    // Where a call writes the object it opens; what was held is closed first.
    Type* Receive()
    {
        Reset(Traits::Empty());
        return &value;
    }
    Type Release()
    {
        Type held = value;
        value = Traits::Empty();
        return held;
    }
    void Reset(Type held)
    {
        if (Traits::IsHeld(value))
            Traits::Close(value);
        value = held;
    }

  private:
    Type value;
};

// The kinds whose one empty value is NULL (kernel handles also have INVALID_HANDLE_VALUE,
// searches only that).
template <typename T> struct NullIsEmpty
{
    typedef T Type;
    static Type Empty()
    {
        return NULL;
    }
    static int IsHeld(Type value)
    {
        return value != NULL;
    }
};

// The kinds closed by one system call that takes the held value (or the type it
// converts to, as every GDI object converts to HGDIOBJ).
template <typename T, typename Argument, typename Result, Result(WINAPI* Function)(Argument)>
struct ClosedByCall : NullIsEmpty<T>
{
    static void Close(T value)
    {
        Function(value);
    }
};

// A kernel handle: files, folders, tokens, threads, processes, mutexes. The system
// answers failure with NULL or INVALID_HANDLE_VALUE depending on the call; neither is held.
struct KernelHandleTraits
{
    typedef HANDLE Type;
    static Type Empty()
    {
        return NULL;
    }
    static int IsHeld(Type value)
    {
        return value != NULL && value != INVALID_HANDLE_VALUE;
    }
    static void Close(Type value)
    {
        CloseHandle(value);
    }
};
typedef Owned<KernelHandleTraits> OwnedHandle;

// A registry key this process opened (never one of the predefined roots).
typedef Owned<ClosedByCall<HKEY, HKEY, LONG, RegCloseKey>> OwnedKey;

// A search of FindFirstFileW.
struct FindHandleTraits
{
    typedef HANDLE Type;
    static Type Empty()
    {
        return INVALID_HANDLE_VALUE;
    }
    static int IsHeld(Type value)
    {
        return value != INVALID_HANDLE_VALUE;
    }
    static void Close(Type value)
    {
        FindClose(value);
    }
};
typedef Owned<FindHandleTraits> OwnedFind;

// Memory the system allocated with LocalAlloc for the caller (descriptors, SID strings).
typedef Owned<ClosedByCall<HLOCAL, HLOCAL, HLOCAL, LocalFree>> OwnedLocal;

// One reference to a COM object.
template <typename Interface> struct ComTraits : NullIsEmpty<Interface*>
{
    static void Close(Interface* value)
    {
        value->Release();
    }
};
template <typename Interface> using ComPtr = Owned<ComTraits<Interface>>;

// A block of the process heap (HeapAlloc on GetProcessHeap()).
struct HeapBlockTraits : NullIsEmpty<void*>
{
    static void Close(void* value)
    {
        HeapFree(GetProcessHeap(), 0, value);
    }
};
typedef Owned<HeapBlockTraits> OwnedHeapBlock;

// A block of the C runtime's heap (malloc).
struct MallocBlockTraits : NullIsEmpty<void*>
{
    static void Close(void* value)
    {
        free(value);
    }
};
typedef Owned<MallocBlockTraits> OwnedMalloc;

// A stream of the C runtime (_wfopen).
struct CFileTraits : NullIsEmpty<FILE*>
{
    static void Close(FILE* value)
    {
        fclose(value);
    }
};
typedef Owned<CFileTraits> OwnedCFile;

// This thread's COM apartment, entered by CoInitialize: left again only where entering
// succeeded (S_FALSE, already entered, counts as entered and is left too).
class ComApartment
{
  public:
    ComApartment() : entered(SUCCEEDED(CoInitialize(NULL))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment()
    {
        if (entered)
            CoUninitialize();
    }
    int IsEntered() const
    {
        return entered;
    }

  private:
    int entered;
};

// Closes the handle at once and says whether the system closed it: for a file just
// written, a failed close may mean that its last bytes never reached the disk.
inline int CloseNow(OwnedHandle* handle)
{
    return CloseHandle(handle->Release()) != 0;
}

// A SID built by AllocateAndInitializeSid.
typedef Owned<ClosedByCall<PSID, PSID, PVOID, FreeSid>> OwnedSid;

// Memory a COM or shell call allocated for the caller (CoTaskMemAlloc).
typedef Owned<ClosedByCall<void*, LPVOID, void, CoTaskMemFree>> OwnedTaskMemory;

// A GDI object this process made (a font, brush or bitmap), not a stock object.
template <typename Object>
using OwnedGdi = Owned<ClosedByCall<Object, HGDIOBJ, BOOL, DeleteObject>>;

// An icon made or loaded with LoadImage's own copy (never a shared one).
typedef Owned<ClosedByCall<HICON, HICON, BOOL, DestroyIcon>> OwnedIcon;

// A hook this thread set with SetWindowsHookEx.
typedef Owned<ClosedByCall<HHOOK, HHOOK, BOOL, UnhookWindowsHookEx>> OwnedHook;

// The screen's device context (GetDC(NULL)), given back to the screen.
struct ScreenDcTraits : NullIsEmpty<HDC>
{
    static void Close(HDC value)
    {
        ReleaseDC(NULL, value);
    }
};
typedef Owned<ScreenDcTraits> OwnedScreenDc;

// A module this process loaded with LoadLibrary.
typedef Owned<ClosedByCall<HMODULE, HMODULE, BOOL, FreeLibrary>> OwnedModule;
