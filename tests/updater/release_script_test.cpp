// scripts/release on build folders made here: what it writes is what the
// updater reads and trusts, and it refuses what must never be released.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "release_kit.hpp"
#include "support/temp_dir.hpp"
#include "updater/config.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"

namespace {

namespace fs = std::filesystem;
using support::bytes_of;
using support::read_file;
using support::write_file;

constexpr std::string_view kHost = "localhost:8443";

// The settings of one build folder; an empty `public_key` means the kit's key.
struct Build {
  std::string version = "2.4.0";
  std::string public_key;
  bool test_build = false;
};

// Runs the release script on build folders made in a temporary folder. `kit` holds the secret key
// the builds trust by default, and `other` is a second key whose public half must never verify
// what was released.
class ReleaseScript : public testing::Test {
 protected:
  support::TempDir dir;
  support::ReleaseKit kit{dir / "kit"};
  support::ReleaseKit other{dir / "other"};
  const fs::path out = dir / "out";
  // The explicit length keeps the bytes after the embedded NUL.
  const std::string msi = std::string("MSI package\0bytes", 17);
  const std::string program = std::string(
      "\x7f"
      "ELF program",
      12);

  // Writes the settings file, an MSI named after the build's version and a Linux program into a
  // new folder, and returns that folder.
  fs::path make_build(const std::string& name, const Build& b) {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    write_file(folder / "release-settings.txt",
               "version=" + b.version + "\nrelease_host=" + std::string(kHost) +
                   "\npublic_key=" + (b.public_key.empty() ? kit.public_key() : b.public_key) +
                   "\ntest_build=" + (b.test_build ? "1" : "0") + "\n");
    write_file(folder / ("vemlo-desktop-" + b.version + "-x86_64.msi"), msi);
    write_file(folder / "vemlo-desktop", program);
    return folder;
  }

  // The secret key defaults to the kit's. `args` is pasted into the command as it is, so callers
  // quote their own paths. OUT is always the last argument, and all output goes to release.log.
  // The result is the exit code, or -1 when the script did not exit normally.
  int release(const std::string& args, const fs::path& key = {}) {
    const fs::path script = VEMLO_RELEASE_SCRIPT;
    const std::string cmd = "'" + script.string() + "' --secret-key '" +
                            (key.empty() ? dir / "kit" / "key.sec" : key).string() + "' " + args + " '" + out.string() +
                            "' >'" + (dir / "release.log").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The release file at an endpoint for a target, as a path under OUT.
  static fs::path endpoint_file(const std::string& endpoint, const std::string& target) {
    std::string path = endpoint.substr(("https://" + std::string(updater::kReleaseHost)).size());
    path.replace(path.find("{{target}}"), 10, target);
    path.replace(path.find("{{arch}}"), 8, "x86_64");
    return path;
  }
  // The endpoint path is absolute; relative_path drops its root so that it lands under OUT.
  fs::path in_out(const fs::path& p) const { return out / p.relative_path(); }

  // The release file's entry for the target: its package is at its address
  // under OUT and verifies with the build's key.
  void expect_release(const fs::path& file, const std::string& target, const std::string& bytes) {
    SCOPED_TRACE(file.string());
    ASSERT_TRUE(fs::exists(in_out(file))) << read_file(dir / "release.log");
    const auto manifest = updater::read_manifest(read_file(in_out(file)));
    ASSERT_TRUE(manifest) << manifest.error().message;
    EXPECT_EQ(manifest->version, "2.4.0");
    // Platform keys have the form target plus "-x86_64", e.g. "windows-x86_64".
    ASSERT_EQ(manifest->platforms.count(target + "-x86_64"), 1u);
    const auto& entry = manifest->platforms.at(target + "-x86_64");
    const std::string origin = "https://" + std::string(kHost);
    ASSERT_TRUE(entry.url.starts_with(origin + "/")) << entry.url;
    // The part of the URL after the origin is mapped to a file under OUT, where the script put the
    // package.
    const fs::path package = in_out(entry.url.substr(origin.size()));
    EXPECT_EQ(read_file(package), bytes);
    // The signature verifies with the kit's key and not with the other one, so it was made with
    // the secret key the script was given.
    EXPECT_TRUE(updater::verify_minisign(bytes_of(bytes), entry.signature, kit.public_key()));
    EXPECT_FALSE(updater::verify_minisign(bytes_of(bytes), entry.signature, other.public_key()));
  }
};

TEST_F(ReleaseScript, AStableReleaseServesBothChannelsForBothPlatformsSignedForTheBuildsKey) {
  const fs::path win = make_build("win", {});
  const fs::path lin = make_build("lin", {});
  // The notes hold double quotes, which must pass through the shell and into the JSON unchanged.
  ASSERT_EQ(release("--windows-build '" + win.string() + "' --linux-build '" + lin.string() + "' --notes 'Say \"hi\"'"),
            0)
      << read_file(dir / "release.log");
  for (const auto& endpoint : {updater::stable_endpoint(), updater::beta_endpoint()}) {
    expect_release(endpoint_file(endpoint, "windows"), "windows", msi);
    expect_release(endpoint_file(endpoint, "linux"), "linux", program);
  }
  const auto manifest = updater::read_manifest(read_file(in_out(endpoint_file(updater::stable_endpoint(), "windows"))));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->notes, "Say \"hi\"");
}

TEST_F(ReleaseScript, ABetaReleaseLeavesTheStableChannelAlone) {
  const fs::path win = make_build("win", {});
  ASSERT_EQ(release("--channel beta --windows-build '" + win.string() + "'"), 0) << read_file(dir / "release.log");
  expect_release(endpoint_file(updater::beta_endpoint(), "windows"), "windows", msi);
  // A beta release must create no stable release file at all.
  EXPECT_FALSE(fs::exists(in_out(endpoint_file(updater::stable_endpoint(), "windows"))));
}

TEST_F(ReleaseScript, WhatMustNeverBeReleasedIsRefusedAndNothingIsWritten) {
  struct Case {
    std::string name;
    std::function<std::string()> args;
    fs::path key;
  };
  // Each case's arguments are built by a lambda only when the loop calls it. A missing key file, a
  // foreign key, or builds that disagree must all make the script fail before it writes anything.
  const std::vector<Case> cases = {
      {"a key the builds do not trust", [&] { return "--windows-build '" + make_build("a", {}).string() + "'"; },
       dir / "other" / "key.sec"},
      {"a test build", [&] { return "--windows-build '" + make_build("b", {.test_build = true}).string() + "'"; }, {}},
      {"builds of two versions",
       [&] {
         return "--windows-build '" + make_build("c", {}).string() + "' --linux-build '" +
                make_build("d", {.version = "2.4.1"}).string() + "'";
       },
       {}},
      {"builds trusting two keys",
       [&] {
         return "--windows-build '" + make_build("e", {}).string() + "' --linux-build '" +
                make_build("f", {.public_key = other.public_key()}).string() + "'";
       },
       {}},
      {"a missing secret key", [&] { return "--windows-build '" + make_build("g", {}).string() + "'"; },
       dir / "no-such-key"},
      {"no build", [] { return std::string(); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // The error_code form keeps a missing OUT from throwing.
    fs::remove_all(out, ec);
    EXPECT_NE(release(c.args(), c.key), 0) << read_file(dir / "release.log");
    // The script must not even create OUT, so all checks must come before any write.
    EXPECT_FALSE(fs::exists(out)) << "something was released";
  }
}

TEST_F(ReleaseScript, ATestBuildIsReleasedOnlyWhenAskedFor) {
  const fs::path win = make_build("win", {.test_build = true});
  // With `--test-build` the test build is released to the stable channel like any other build.
  ASSERT_EQ(release("--test-build --windows-build '" + win.string() + "'"), 0) << read_file(dir / "release.log");
  expect_release(endpoint_file(updater::stable_endpoint(), "windows"), "windows", msi);
}

}  // namespace
