// Memory the system hands out, freed by the call that matches its maker.
#pragma once

#include "win/windows.hpp"
#include <objbase.h>
#include <oleauto.h>

#include <memory>

namespace win {

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};
struct GlobalFreer {
  void operator()(void* memory) const { GlobalFree(memory); }
};
struct TaskMemFreer {
  void operator()(void* memory) const { CoTaskMemFree(memory); }
};
struct BstrFreer {
  void operator()(wchar_t* text) const { SysFreeString(text); }
};

// What a call allocated for its caller with LocalAlloc (FormatMessageW's
// text, CommandLineToArgvW's list).
template <class T>
using LocalMemory = std::unique_ptr<T, LocalFreer>;
// What a call allocated for its caller with GlobalAlloc (WinHTTP's proxy
// texts).
template <class T>
using GlobalMemory = std::unique_ptr<T, GlobalFreer>;
// What a shell or COM call allocated with CoTaskMemAlloc.
template <class T>
using TaskMemory = std::unique_ptr<T, TaskMemFreer>;
// A BSTR that an automation call handed out.
using Bstr = std::unique_ptr<wchar_t, BstrFreer>;

}  // namespace win
