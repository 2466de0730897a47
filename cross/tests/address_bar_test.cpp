// The address-bar reader's rules (automation made once, the element cache,
// focus, blank bars, one retry for a stale element) against stand-in
// automation objects built on the same interface declarations the reader
// calls through. Every stand-in counts itself, so a leaked or doubly released
// reference shows.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "observe/windows.hpp"

namespace {

namespace win = observe::windows;
namespace uia = observe::windows::uia;

// What a window's automation tree does, changed by the tests between reads.
struct WindowTree {
  bool root_fails = false;     // ElementFromHandle fails
  bool finds_nothing = false;  // FindFirst succeeds without an element
  int generation = 0;          // elements found before a bump are stale
  bool elements_fail = false;  // every element call fails, fresh or not
  BOOL focused = FALSE;
  bool has_value_pattern = true;
  HRESULT value_result = S_OK;
  std::wstring value;
};

struct World {
  std::map<HWND, WindowTree> windows;
  int live = 0;  // stand-in objects not yet released
  int creations = 0, handle_lookups = 0, value_reads = 0;
  struct Search {
    int property_id;
    VARTYPE type;
    LONG value;
    int scope;
  };
  std::vector<Search> searches;
  std::vector<int> pattern_ids;
  bool pattern_iid_right = true;
};

template <class Interface>
class Counted : public Interface {
 public:
  explicit Counted(World& world) : world_(world) { ++world_.live; }
  virtual ~Counted() { --world_.live; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  World& world_;

 private:
  ULONG refs_ = 1;
};

class FakeCondition final : public Counted<uia::IUIAutomationCondition> {
 public:
  using Counted::Counted;
};

class FakeValuePattern final : public Counted<uia::IUIAutomationValuePattern> {
 public:
  FakeValuePattern(World& world, HWND window) : Counted(world), window_(window) {}
  HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) override {
    ++world_.value_reads;
    const WindowTree& tree = world_.windows.at(window_);
    if (FAILED(tree.value_result)) return tree.value_result;
    *value = SysAllocStringLen(tree.value.data(), static_cast<UINT>(tree.value.size()));
    return S_OK;
  }

 private:
  HWND window_;
};

class FakeEdit final : public Counted<uia::IUIAutomationElement> {
 public:
  FakeEdit(World& world, HWND window) : Counted(world), window_(window), generation_(tree().generation) {}
  HRESULT STDMETHODCALLTYPE FindFirst(int, uia::IUIAutomationCondition*, uia::IUIAutomationElement**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(BOOL* focused) override {
    if (stale()) return UIA_E_ELEMENTNOTAVAILABLE;
    *focused = tree().focused;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int pattern_id, REFIID riid, void** pattern) override {
    world_.pattern_ids.push_back(pattern_id);
    world_.pattern_iid_right = world_.pattern_iid_right && riid == uia::IID_IUIAutomationValuePattern;
    *pattern = nullptr;
    if (stale()) return UIA_E_ELEMENTNOTAVAILABLE;
    if (tree().has_value_pattern) *pattern = static_cast<uia::IUIAutomationValuePattern*>(new FakeValuePattern(world_, window_));
    return S_OK;
  }

 private:
  static constexpr HRESULT UIA_E_ELEMENTNOTAVAILABLE = static_cast<HRESULT>(0x80040201);
  WindowTree& tree() const { return world_.windows.at(window_); }
  bool stale() const { return tree().elements_fail || tree().generation != generation_; }
  HWND window_;
  int generation_;
};

class FakeRoot final : public Counted<uia::IUIAutomationElement> {
 public:
  FakeRoot(World& world, HWND window) : Counted(world), window_(window) {}
  HRESULT STDMETHODCALLTYPE FindFirst(int scope, uia::IUIAutomationCondition* condition,
                                      uia::IUIAutomationElement** found) override {
    EXPECT_NE(dynamic_cast<FakeCondition*>(condition), nullptr);
    world_.searches.back().scope = scope;
    *found = nullptr;
    if (!world_.windows.at(window_).finds_nothing) *found = new FakeEdit(world_, window_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int, REFIID, void**) override { return E_NOTIMPL; }

 private:
  HWND window_;
};

class FakeAutomation final : public Counted<uia::IUIAutomation> {
 public:
  using Counted::Counted;
  HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window, uia::IUIAutomationElement** element) override {
    ++world_.handle_lookups;
    *element = nullptr;
    const auto it = world_.windows.find(window);
    if (it == world_.windows.end() || it->second.root_fails) return E_FAIL;
    *element = new FakeRoot(world_, window);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int property_id, VARIANT value,
                                                    uia::IUIAutomationCondition** condition) override {
    world_.searches.push_back({property_id, value.vt, value.vt == VT_I4 ? value.lVal : -1, -1});
    *condition = new FakeCondition(world_);
    return S_OK;
  }
};

const HWND kFirst = reinterpret_cast<HWND>(0x1010);
const HWND kSecond = reinterpret_cast<HWND>(0x2020);

class AddressBar : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.windows[kFirst].value = L"https://example.com/one";
    world_.windows[kSecond].value = L"https://example.org/two";
    reader_ = std::make_unique<win::AddressBarState>([this](uia::IUIAutomation** out) {
      ++world_.creations;
      *out = new FakeAutomation(world_);
      return S_OK;
    });
  }
  void TearDown() override {
    reader_.reset();
    EXPECT_EQ(world_.live, 0) << "automation objects left unreleased";
  }
  std::optional<std::string> read(HWND window) { return reader_->read(window); }

  World world_;
  std::unique_ptr<win::AddressBarState> reader_;
};

TEST_F(AddressBar, SearchesTheEditElementOnceAndReadsItEverySample) {
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  world_.windows[kFirst].value = L"https://example.com/next";
  EXPECT_EQ(read(kFirst), "https://example.com/next");
  EXPECT_EQ(world_.creations, 1);
  EXPECT_EQ(world_.handle_lookups, 1);
  ASSERT_EQ(world_.searches.size(), 1u);
  EXPECT_EQ(world_.searches[0].property_id, uia::UIA_ControlTypePropertyId);
  EXPECT_EQ(world_.searches[0].property_id, 30003);
  EXPECT_EQ(world_.searches[0].type, VT_I4);
  EXPECT_EQ(world_.searches[0].value, 50004);
  EXPECT_EQ(world_.searches[0].scope, 4);  // descendants
  EXPECT_EQ(world_.pattern_ids, (std::vector<int>{10002, 10002}));
  EXPECT_TRUE(world_.pattern_iid_right);
  EXPECT_EQ(reader_->automation(), win::AddressBarState::Automation::ready);
}

TEST_F(AddressBar, AnotherWindowReplacesTheCachedElement) {
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  EXPECT_EQ(read(kSecond), "https://example.org/two");
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  EXPECT_EQ(world_.handle_lookups, 3);
}

TEST_F(AddressBar, WhileTheUserTypesTheLastAddressOfThatWindowStands) {
  world_.windows[kSecond].focused = TRUE;
  EXPECT_EQ(read(kSecond), std::nullopt);  // never read before
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  world_.windows[kFirst].focused = TRUE;
  world_.windows[kFirst].value = L"half-typed";
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  EXPECT_EQ(read(kSecond), std::nullopt);  // the last address is the first window's
  EXPECT_EQ(world_.value_reads, 1);        // a focused bar is not read
}

TEST_F(AddressBar, ABlankBarCountsAsNoNewAddress) {
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  for (const std::wstring blank : {L"", L" \t\r\n", L"\u3000\u00a0\u2028"}) {
    world_.windows[kFirst].value = blank;
    EXPECT_EQ(read(kFirst), "https://example.com/one");
    world_.windows[kSecond].value = blank;
    EXPECT_EQ(read(kSecond), std::nullopt);
  }
  // An address with blanks around it is kept exactly as read.
  world_.windows[kFirst].value = L"  example.com/x ";
  EXPECT_EQ(read(kFirst), "  example.com/x ");
}

TEST_F(AddressBar, TheLastAddressFollowsTheWindowItWasReadFrom) {
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  EXPECT_EQ(read(kSecond), "https://example.org/two");
  world_.windows[kFirst].focused = TRUE;
  world_.windows[kSecond].focused = TRUE;
  EXPECT_EQ(read(kFirst), std::nullopt);
  EXPECT_EQ(read(kSecond), "https://example.org/two");
}

TEST_F(AddressBar, AStaleElementIsDroppedAndSearchedAgainOnce) {
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  ++world_.windows[kFirst].generation;  // the page rebuilt its bar
  world_.windows[kFirst].value = L"https://example.com/rebuilt";
  EXPECT_EQ(read(kFirst), "https://example.com/rebuilt");
  EXPECT_EQ(world_.handle_lookups, 2);
  EXPECT_EQ(read(kFirst), "https://example.com/rebuilt");
  EXPECT_EQ(world_.handle_lookups, 2);  // the fresh element is cached
}

TEST_F(AddressBar, WhenTheFreshElementFailsTooThereIsNoAddress) {
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  world_.windows[kFirst].elements_fail = true;
  EXPECT_EQ(read(kFirst), std::nullopt);
  EXPECT_EQ(world_.handle_lookups, 2);  // one retry, no more
  world_.windows[kFirst].elements_fail = false;
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  EXPECT_EQ(world_.handle_lookups, 3);  // the failing element was not kept
}

TEST_F(AddressBar, FailedReadsOfAFreshElementAreRetriedOnce) {
  struct Case {
    const char* what;
    void (*spoil)(WindowTree&);
  };
  const Case cases[] = {
      {"no value pattern", [](WindowTree& t) { t.has_value_pattern = false; }},
      {"value read fails", [](WindowTree& t) { t.value_result = E_FAIL; }},
      {"focus query fails", [](WindowTree& t) { t.elements_fail = true; }},
  };
  for (const auto& c : cases) {
    world_.windows[kSecond] = {};
    c.spoil(world_.windows[kSecond]);
    const int before = world_.handle_lookups;
    EXPECT_EQ(read(kSecond), std::nullopt) << c.what;
    EXPECT_EQ(world_.handle_lookups - before, 2) << c.what;
  }
}

TEST_F(AddressBar, AFailedSearchIsNotRetriedAndLeavesTheCacheAlone) {
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  world_.windows[kSecond].root_fails = true;
  EXPECT_EQ(read(kSecond), std::nullopt);
  EXPECT_EQ(world_.handle_lookups, 2);
  world_.windows[kSecond] = {};
  world_.windows[kSecond].finds_nothing = true;
  EXPECT_EQ(read(kSecond), std::nullopt);
  EXPECT_EQ(world_.handle_lookups, 3);
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  EXPECT_EQ(world_.handle_lookups, 3);  // the first window's element is still cached
}

TEST_F(AddressBar, TheBarsTextIsDecodedFromUtf16) {
  world_.windows[kFirst].value = L"https://example.com/caf\u00e9?q=\xD83D\xDE00&bad=\xD800";
  EXPECT_EQ(read(kFirst), "https://example.com/caf\u00e9?q=\U0001F600&bad=\uFFFD");
}

TEST(AddressBarAutomation, AFailedCreationIsFinal) {
  struct Case {
    const char* what;
    HRESULT result;
    bool with_object;
  };
  const Case cases[] = {
      {"class not registered", REGDB_E_CLASSNOTREG, false},
      {"success without an object", S_OK, false},
  };
  for (const auto& c : cases) {
    int calls = 0;
    win::AddressBarState reader([&](uia::IUIAutomation** out) {
      ++calls;
      *out = nullptr;
      return c.result;
    });
    EXPECT_EQ(reader.automation(), win::AddressBarState::Automation::not_created);
    for (HWND window : {kFirst, kSecond, kFirst}) EXPECT_EQ(reader.read(window), std::nullopt) << c.what;
    EXPECT_EQ(calls, 1) << c.what;
    EXPECT_EQ(reader.automation(), win::AddressBarState::Automation::unavailable) << c.what;
  }
}

}  // namespace
