/*
 * Closes WinHTTP handles with WinHttpCloseHandle, outside the shared header.
 */
#include "win/handle.hpp"

#include <winhttp.h>

namespace win {

void CloseInternet::close(HANDLE handle) { WinHttpCloseHandle(handle); }

}  // namespace win
