// The release file at an update endpoint:
//   {"version": "2.4.0", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64 .minisig>"}, ...}}
// "version" and "platforms" are required, "notes" and "pub_date" may be
// missing or null; every platform entry must have its url and signature.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "updater/error.hpp"

namespace updater {

struct PlatformEntry {
  std::string url;
  std::string signature;
};

struct Manifest {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, PlatformEntry> platforms;  // "<target>-<arch>" -> package
};

[[nodiscard]] Result<Manifest> read_manifest(std::string_view text);

}  // namespace updater
