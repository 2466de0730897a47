// The microphone consent store, read from keys each test builds under a
// private key of HKEY_CURRENT_USER (never the real store's path) and removes
// again.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "observe/windows/consent_store.hpp"
#include "observe/windows/sampler.hpp"
#include "win/reg_key.hpp"
#include "win/wide.hpp"

namespace {

namespace observer = observe::windows;
using Names = std::vector<std::string>;

// The tests' own last start of the computer, a FILETIME in 2024; entries
// started after it are current.
constexpr std::uint64_t kBoot = 133'500'000'000'000'000ULL;
// FILETIME counts 100-nanosecond ticks, so 36,000,000,000 ticks are 3,600 seconds.
constexpr std::uint64_t kSomeTime = kBoot + 36'000'000'000ULL;  // an hour later
// One tick before kBoot is the latest start that no longer counts as current, the boundary the
// in-use cases check from both sides.
constexpr std::uint64_t kBeforeBoot = kBoot - 1;

std::uint64_t filetime_now() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // Joins the two 32-bit halves into one tick count on the same scale as kBoot and as
  // last_boot_time().
  return (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

// Gives each test its own registry key, removed in TearDown. read() looks only at that key, with
// kBoot as the last start.
class ConsentStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The serial numbers the tests of this process, and the process id keeps processes that run at
    // once apart. For example, process 4242 names its second test's key "4242-2".
    static int serial = 0;
    base_ =
        L"Software\\vemlo-observer-tests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
    store_ = base_ + L"\\microphone";
  }
  void TearDown() override {
    // Return codes are ignored, since a test may have created no key.
    RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, base_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\vemlo-observer-tests");  // only once empty
  }

  // The key `relative` below the store, created with its parents.
  win::RegKey create(const std::wstring& relative) {
    // An empty `relative` names the store key itself, which is how a test makes an empty store.
    const std::wstring path = relative.empty() ? store_ : store_ + L"\\" + relative;
    HKEY key = nullptr;
    const LONG rc =
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // An EXPECT, not an ASSERT: a fatal assertion can only return from a void function. The test
    // goes on with whatever handle was returned.
    EXPECT_EQ(rc, ERROR_SUCCESS) << "creating a test key";
    return win::RegKey(key);
  }
  // A fatal failure here returns only from this helper, so the calling test carries on unless it
  // checks HasFatalFailure.
  static void set(HKEY key, const wchar_t* name, DWORD type, const void* data, std::size_t size) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
              ERROR_SUCCESS);
  }
  // Writes the value's 8 bytes as they lie in memory, which is the layout REG_QWORD holds.
  static void set_qword(HKEY key, const wchar_t* name, std::uint64_t value) {
    set(key, name, REG_QWORD, &value, sizeof value);
  }
  // An entry as the system writes it: a start time, and a stop time that is 0
  // while the microphone is still in use.
  void entry(const std::wstring& relative, bool in_use) {
    const win::RegKey key = create(relative);
    set_qword(key.get(), L"LastUsedTimeStart", kSomeTime);
    // A stopped entry's stop time is one tick after its start.
    set_qword(key.get(), L"LastUsedTimeStop", in_use ? 0 : kSomeTime + 1);
  }
  // Entries started at kSomeTime count as current here, because kSomeTime lies after kBoot.
  observe::MicUse read() const { return observer::read_consent_store(HKEY_CURRENT_USER, store_, kBoot); }

  std::wstring base_, store_;
};

TEST_F(ConsentStore, ReadQwordAcceptsOnlyEightByteQwords) {
  const win::RegKey key = create(L"values");
  const std::uint64_t max = ~std::uint64_t{0};
  const DWORD dword = 0;
  // "short" and "long" have the right type but 4 and 12 bytes; "binary" has 8 bytes but the wrong
  // type. Each should be refused.
  const std::vector<unsigned char> eight(8, 0), four(4, 0), twelve(12, 0), large(5000, 0);
  // Stored with its terminating null, so sizeof gives two wide characters, 4 bytes.
  const wchar_t text[] = L"0";
  set_qword(key.get(), L"zero", 0);
  set_qword(key.get(), L"max", max);
  set(key.get(), L"dword", REG_DWORD, &dword, sizeof dword);
  set(key.get(), L"binary", REG_BINARY, eight.data(), eight.size());
  set(key.get(), L"short", REG_QWORD, four.data(), four.size());
  set(key.get(), L"long", REG_QWORD, twelve.data(), twelve.size());
  set(key.get(), L"large", REG_QWORD, large.data(), large.size());  // beyond the first buffer
  set(key.get(), L"text", REG_SZ, text, sizeof text);

  struct Case {
    const wchar_t* name;
    std::optional<std::uint64_t> value;
    LONG error;
  };
  // The error field is 0 and unchecked for cases that expect a value.
  const Case cases[] = {
      {L"zero", 0, 0},
      {L"max", max, 0},
      {L"dword", std::nullopt, ERROR_INVALID_DATATYPE},
      {L"binary", std::nullopt, ERROR_INVALID_DATATYPE},
      {L"short", std::nullopt, ERROR_INVALID_DATATYPE},
      {L"long", std::nullopt, ERROR_INVALID_DATATYPE},
      // Read whole after enlarging the buffer, then refused for its length.
      {L"large", std::nullopt, ERROR_INVALID_DATATYPE},
      {L"text", std::nullopt, ERROR_INVALID_DATATYPE},
      {L"missing", std::nullopt, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    const auto got = observer::read_qword(key.get(), c.name);
    const std::string name = win::narrow(c.name);
    if (c.value) {
      // The message with got.error() is built only when the assertion fails, that is, when got
      // holds an error instead of a value.
      ASSERT_TRUE(got.has_value()) << name << ": error " << got.error();
      EXPECT_EQ(*got, *c.value) << name;
    } else {
      // A fatal failure ends the whole test here, so the cases after it go unchecked.
      ASSERT_FALSE(got.has_value()) << name;
      EXPECT_EQ(got.error(), c.error) << name;
    }
  }
}

// The opens go through an already opened store key, relative to it. A missing child gives the
// system's own ERROR_FILE_NOT_FOUND.
TEST_F(ConsentStore, OpeningAKeyReportsTheSystemsError) {
  create(L"present");
  const auto store = win::RegKey::open(HKEY_CURRENT_USER, store_);
  ASSERT_TRUE(store.has_value());
  EXPECT_TRUE(win::RegKey::open(store->get(), L"present").has_value());
  const auto missing = win::RegKey::open(store->get(), L"absent");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), ERROR_FILE_NOT_FOUND);
}

// The cases show the rule: in use only when LastUsedTimeStart is a QWORD at or after the boot time
// and LastUsedTimeStop is a QWORD 0. A start of kBoot counts and kBoot - 1 does not, so the
// comparison includes equality. A missing or DWORD value of either kind gives not in use.
TEST_F(ConsentStore, EntryIsInUseOnlyWhileStartedAndNotStopped) {
  const std::uint32_t dword_zero = 0;
  struct Case {
    const wchar_t* name;
    std::optional<std::uint64_t> start, stop;
    bool stop_as_dword = false, start_as_dword = false;
    bool in_use;
  };
  const Case cases[] = {
      {L"running", kSomeTime, 0, false, false, true},
      {L"running since the boot", kBoot, 0, false, false, true},
      // Started before the computer last started: the program never said it stopped.
      {L"running before the boot", kBeforeBoot, 0, false, false, false},
      {L"running from zero", 0, 0, false, false, false},
      {L"stopped", kSomeTime, kSomeTime + 5, false, false, false},
      {L"no stop", kSomeTime, std::nullopt, false, false, false},
      {L"no start", std::nullopt, 0, false, false, false},
      {L"stop as dword", kSomeTime, std::nullopt, true, false, false},
      {L"start as dword", std::nullopt, 0, false, true, false},
  };
  for (const auto& c : cases) {
    const win::RegKey key = create(c.name);
    if (c.start) set_qword(key.get(), L"LastUsedTimeStart", *c.start);
    if (c.stop) set_qword(key.get(), L"LastUsedTimeStop", *c.stop);
    // A DWORD 0 in place of the QWORD stop time does not count as "not stopped".
    if (c.stop_as_dword) set(key.get(), L"LastUsedTimeStop", REG_DWORD, &dword_zero, sizeof dword_zero);
    if (c.start_as_dword) set(key.get(), L"LastUsedTimeStart", REG_DWORD, &dword_zero, sizeof dword_zero);
    observe::MicUse mic;
    // '#' stands where the path has its separators. The listed name is the part after the last
    // '#', here "zoom.exe".
    observer::mic_in_use(mic, key.get(), "C:#Apps#zoom.exe", kBoot);
    EXPECT_EQ(mic.in_use, c.in_use) << win::narrow(c.name);
    EXPECT_EQ(mic.sorted_apps(), c.in_use ? Names{"zoom.exe"} : Names{}) << win::narrow(c.name);
  }
}

// Expected: stopped entries add nothing, and both MSTeams entries give one "ms-teams.exe". The two
// Zoom paths give one "zoom.exe", with the letter case folded to lower case.
TEST_F(ConsentStore, DesktopAndPackagedEntriesAreNamedSortedAndListedOnce) {
  entry(L"NonPackaged\\C:#Program Files#Zoom#bin#Zoom.exe", true);
  entry(L"NonPackaged\\D:#Portable#Zoom.exe", true);  // a second zoom.exe
  entry(L"NonPackaged\\C:#Users#me#AppData#Local#slack#app-4.36.0#slack.exe", true);
  entry(L"NonPackaged\\C:#Program Files#Discord#Discord.exe", false);  // stopped
  entry(L"MSTeams_8wekyb3d8bbwe", true);
  entry(L"MSTeams_other", true);
  entry(L"Microsoft.SkypeApp_kzf8qxf38zg5c", false);
  const observe::MicUse mic = read();
  EXPECT_TRUE(mic.in_use);
  EXPECT_EQ(mic.sorted_apps(), (Names{"ms-teams.exe", "slack.exe", "zoom.exe"}));
}

// A packaged entry in use that maps to no known program sets in_use but adds no name.
TEST_F(ConsentStore, AnUnlistedApplicationStillMeansTheMicrophoneIsInUse) {
  entry(L"Microsoft.WindowsSoundRecorder_8wekyb3d8bbwe", true);
  entry(L"NonPackaged\\C:#Tools#Recorder.exe", false);
  const observe::MicUse mic = read();
  EXPECT_TRUE(mic.in_use);
  EXPECT_TRUE(mic.sorted_apps().empty());
}

// "NonPackagedX" is read as a package whose own key has no times, so its child is never looked at.
// "nonpackaged_pkg" is an entry of its own.
TEST_F(ConsentStore, OnlyTheExactNonPackagedKeyHoldsDesktopPrograms) {
  // Any other name is a package: its own name is the entry, not its children.
  entry(L"NonPackagedX\\C:#Apps#zoom.exe", true);
  entry(L"nonpackaged_pkg", true);
  const observe::MicUse mic = read();
  EXPECT_TRUE(mic.in_use);  // nonpackaged_pkg is in use, unlisted
  EXPECT_TRUE(mic.sorted_apps().empty());
}

TEST_F(ConsentStore, NothingInUseOrNoStoreGivesNothing) {
  // A missing store reads as nothing in use, not as an error.
  EXPECT_FALSE(read().in_use);  // the store does not exist yet
  create(L"");
  EXPECT_FALSE(read().in_use);  // empty
  entry(L"NonPackaged\\C:#Apps#zoom.exe", false);
  entry(L"MSTeams_8wekyb3d8bbwe", false);
  const observe::MicUse mic = read();
  EXPECT_FALSE(mic.in_use);
  EXPECT_TRUE(mic.sorted_apps().empty());
}

TEST_F(ConsentStore, ChildNamesThatAreNotValidUtf16AreSkipped) {
  // A lone high surrogate, which has no UTF-8 form, so the name cannot be narrowed.
  const std::wstring broken = std::wstring(L"C:#Apps#") + L"\xD800" + L"zoom.exe";
  HKEY raw = nullptr;
  const std::wstring path = store_ + L"\\NonPackaged\\" + broken;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr) !=
      ERROR_SUCCESS) {
    GTEST_SKIP() << "this registry does not store a key name with an unpaired surrogate";
  }
  const win::RegKey key(raw);
  set_qword(key.get(), L"LastUsedTimeStart", kSomeTime);
  set_qword(key.get(), L"LastUsedTimeStop", 0);
  entry(L"NonPackaged\\C:#Apps#slack.exe", true);  // the listing goes on after it
  const observe::MicUse mic = read();
  EXPECT_TRUE(mic.in_use);
  EXPECT_EQ(mic.sorted_apps(), Names{"slack.exe"});
}

TEST_F(ConsentStore, TheComputersLastStartIsBeforeNowAndAfter2024) {
  const std::uint64_t boot = observer::last_boot_time();
  EXPECT_LE(boot, filetime_now());
  // Only bounds are checked: after kBoot and no later than the clock now.
  EXPECT_GT(boot, kBoot);
}

// The sampler goes by this computer's own last start.
TEST_F(ConsentStore, TheSamplerReportsWhatTheStoreSays) {
  // The three entries started now are after this computer's last start. The test expects
  // crashed.exe, started at kSomeTime and never stopped, to be older than that start and so left
  // out.
  const std::uint64_t now = filetime_now();
  for (const wchar_t* name : {L"NonPackaged\\C:#Program Files#Zoom#bin#Zoom.exe", L"NonPackaged\\C:#Apps#slack.exe",
                              L"NonPackaged\\E:#zoom.exe", L"NonPackaged\\C:#Apps#crashed.exe"}) {
    const win::RegKey key = create(name);
    set_qword(key.get(), L"LastUsedTimeStart", std::wstring_view(name).ends_with(L"crashed.exe") ? kSomeTime : now);
    set_qword(key.get(), L"LastUsedTimeStop", 0);
  }
  // No boot time is passed, so the sampler finds the last start itself. The two zoom.exe paths
  // still give one name.
  auto sampler = observer::make_sampler({HKEY_CURRENT_USER, store_, observer::create_system_automation});
  const observe::Observation obs = sampler->sample();
  EXPECT_TRUE(obs.mic_in_use);
  EXPECT_EQ(obs.mic_apps, (Names{"slack.exe", "zoom.exe"}));
  EXPECT_TRUE(obs.can_read_titles);
}

}  // namespace
