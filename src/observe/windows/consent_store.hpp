// The microphone consent store in the registry: which programs use the
// microphone now.
#pragma once

#include "win/windows.hpp"

#include <cstdint>
#include <expected>
#include <string_view>

#include "observe/rules.hpp"

namespace observe::windows {

inline constexpr std::wstring_view kConsentStorePath =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\microphone";

// A value only when it is stored as REG_QWORD and is exactly 8 bytes long;
// ERROR_INVALID_DATATYPE for any other type or length, the system's code for
// a failed call.
std::expected<std::uint64_t, LONG> read_qword(HKEY key, const wchar_t* value_name);

// When this computer last started, as a FILETIME (100 ns ticks since 1601 UTC).
std::uint64_t last_boot_time();

// The entry test: an entry whose last use has started since `boot_time` (a
// FILETIME) and not stopped (stop time 0) is using the microphone now; it is
// noted in `mic` under `entry_name`. A use started before the last start of
// the computer is over whatever its stop time says: a program that crashed or
// lost power during a call never wrote one.
void mic_in_use(MicUse& mic, HKEY entry, std::string_view entry_name, std::uint64_t boot_time);

// Reads the whole store below `root`\`path`: packaged applications as its
// children, desktop programs under "NonPackaged". Nothing in use, or a store
// that cannot be opened, gives an empty result.
MicUse read_consent_store(HKEY root = HKEY_CURRENT_USER, std::wstring_view path = kConsentStorePath,
                          std::uint64_t boot_time = last_boot_time());

}  // namespace observe::windows
