// The address-bar reader's rules (automation made once, the element cache,
// focus, blank bars, one retry for a stale element) against stand-in
// automation objects built on the same interface declarations the reader
// calls through. Every stand-in counts itself, so a leaked or doubly released
// reference shows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "observe/windows/address_bar.hpp"
#include "observe/windows/foreground.hpp"

namespace {

namespace observer = observe::windows;
namespace uia = observe::windows::uia;

// Whether the calling thread has joined the multithreaded apartment itself,
// rather than only standing in the process's (another thread's join).
bool in_own_mta() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && type == APTTYPE_MTA &&
         qualifier != APTTYPEQUALIFIER_IMPLICIT_MTA;
}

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
  // The control types above the Edit element, the nearest first: by default
  // a browser's address field, in a group of its toolbar.
  std::vector<int> field_ancestors = {50026 /* group */, uia::UIA_ToolBarControlTypeId, 50033 /* pane */,
                                      50032 /* window */};
  bool walker_fails = false;
};

struct World {
  std::map<HWND, WindowTree> windows;
  int live = 0;                    // stand-in objects not yet released
  int gone_outside_apartment = 0;  // released after their thread left the apartment
  int creations = 0, handle_lookups = 0, value_reads = 0, parent_steps = 0;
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
  virtual ~Counted() {
    --world_.live;
    if (!in_own_mta()) ++world_.gone_outside_apartment;
  }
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
  HRESULT STDMETHODCALLTYPE get_CurrentControlType(int* type) override {
    *type = uia::UIA_EditControlTypeId;
    return S_OK;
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
    if (tree().has_value_pattern)
      *pattern = static_cast<uia::IUIAutomationValuePattern*>(new FakeValuePattern(world_, window_));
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
  HRESULT STDMETHODCALLTYPE get_CurrentControlType(int* type) override {
    *type = 50032;  // window
    return S_OK;
  }

 private:
  HWND window_;
};

// An element above the Edit, `depth` steps up.
class FakeAncestor final : public Counted<uia::IUIAutomationElement> {
 public:
  FakeAncestor(World& world, HWND window, std::size_t depth) : Counted(world), window_(window), depth_(depth) {}
  HRESULT STDMETHODCALLTYPE FindFirst(int, uia::IUIAutomationCondition*, uia::IUIAutomationElement**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CurrentControlType(int* type) override {
    *type = world_.windows.at(window_).field_ancestors.at(depth_);
    return S_OK;
  }
  HWND window() const { return window_; }
  std::size_t depth() const { return depth_; }

 private:
  HWND window_;
  std::size_t depth_;
};

// Walks up from an Edit through its window's ancestors; above the last one
// there is nothing.
class FakeWalker final : public Counted<uia::IUIAutomationTreeWalker> {
 public:
  explicit FakeWalker(World& world, HWND window) : Counted(world), window_(window) {}
  HRESULT STDMETHODCALLTYPE GetParentElement(uia::IUIAutomationElement* element,
                                             uia::IUIAutomationElement** parent) override {
    ++world_.parent_steps;
    *parent = nullptr;
    std::size_t depth = 0;
    if (const auto* ancestor = dynamic_cast<FakeAncestor*>(element)) {
      depth = ancestor->depth() + 1;
    } else if (dynamic_cast<FakeEdit*>(element) == nullptr) {
      ADD_FAILURE() << "walked from an element the search did not hand out";
      return E_INVALIDARG;
    }
    if (depth < world_.windows.at(window_).field_ancestors.size()) *parent = new FakeAncestor(world_, window_, depth);
    return S_OK;
  }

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
    last_window_ = window;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ControlViewWalker(uia::IUIAutomationTreeWalker** walker) override {
    *walker = nullptr;
    if (world_.windows.at(last_window_).walker_fails) return E_FAIL;
    *walker = new FakeWalker(world_, last_window_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int property_id, VARIANT value,
                                                    uia::IUIAutomationCondition** condition) override {
    world_.searches.push_back({property_id, value.vt, value.vt == VT_I4 ? value.lVal : -1, -1});
    *condition = new FakeCondition(world_);
    return S_OK;
  }

 private:
  HWND last_window_ = nullptr;
};

const HWND kFirst = reinterpret_cast<HWND>(0x1010);
const HWND kSecond = reinterpret_cast<HWND>(0x2020);

class AddressBar : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.windows[kFirst].value = L"https://example.com/one";
    world_.windows[kSecond].value = L"https://example.org/two";
    reader_ = std::make_unique<observer::AddressBarState>(
        [this](uia::IUIAutomation** out) {
          ++world_.creations;
          *out = new FakeAutomation(world_);
          return S_OK;
        },
        [this](HWND window) { return !hung_.contains(window); }, [this] { return now_ms_; });
  }
  void TearDown() override {
    reader_.reset();
    EXPECT_EQ(world_.live, 0) << "automation objects left unreleased";
  }
  std::optional<std::string> read(HWND window) { return reader_->read(window); }

  std::set<HWND> hung_;
  std::uint64_t now_ms_ = 1'000'000;
  World world_;
  std::unique_ptr<observer::AddressBarState> reader_;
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
  EXPECT_EQ(world_.parent_steps, 2);       // up to its toolbar, once
  EXPECT_EQ(world_.pattern_ids, (std::vector<int>{10002, 10002}));
  EXPECT_TRUE(world_.pattern_iid_right);
  EXPECT_EQ(reader_->automation(), observer::AddressBarState::Automation::ready);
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
  now_ms_ += observer::kNoFieldRetryMs;
  EXPECT_EQ(read(kSecond), std::nullopt);
  EXPECT_EQ(world_.handle_lookups, 3);
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  EXPECT_EQ(world_.handle_lookups, 3);  // the first window's element is still cached
}

// Installed web apps, app and kiosk windows have no address bar, only the
// page's own fields: a word typed there is no address.
TEST_F(AddressBar, OnlyAnEditInTheBrowsersToolbarIsTheAddressField) {
  constexpr int kToolBar = uia::UIA_ToolBarControlTypeId, kDocument = uia::UIA_DocumentControlTypeId;
  constexpr int kPane = 50033, kGroup = 50026, kWindow = 50032;
  struct Case {
    const char* what;
    std::vector<int> ancestors;
    bool walker_fails;
    bool address;
  };
  const Case cases[] = {
      {"in the toolbar", {kGroup, kToolBar, kPane, kWindow}, false, true},
      {"right in the toolbar", {kToolBar, kWindow}, false, true},
      {"in the page", {kGroup, kDocument, kPane, kWindow}, false, false},
      {"in the toolbar of a window drawn as a document", {kGroup, kToolBar, kPane, kDocument, kWindow}, false, true},
      {"in a page inside the toolbar", {kDocument, kToolBar, kWindow}, false, false},
      {"in a page inside a group", {kGroup, kDocument, kGroup, kToolBar, kWindow}, false, false},
      {"in no toolbar", {kGroup, kPane, kWindow}, false, false},
      {"the tree cannot be walked", {kToolBar, kWindow}, true, false},
  };
  std::uintptr_t handle = 0x5000;
  for (const auto& c : cases) {
    const HWND window = reinterpret_cast<HWND>(handle += 0x10);
    world_.windows[window].value = L"hello";
    world_.windows[window].field_ancestors = c.ancestors;
    world_.windows[window].walker_fails = c.walker_fails;
    EXPECT_EQ(read(window), c.address ? std::optional<std::string>("hello") : std::nullopt) << c.what;
  }
}

TEST_F(AddressBar, AWindowWithoutAnAddressFieldIsSearchedAgainOnlyAfterAWhile) {
  world_.windows[kSecond].field_ancestors = {uia::UIA_DocumentControlTypeId};
  EXPECT_EQ(read(kSecond), std::nullopt);
  EXPECT_EQ(world_.handle_lookups, 1);
  now_ms_ += observer::kNoFieldRetryMs - 1;
  EXPECT_EQ(read(kSecond), std::nullopt);
  EXPECT_EQ(world_.handle_lookups, 1);  // not searched every second
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  EXPECT_EQ(world_.handle_lookups, 2);  // another window is searched at once
  world_.windows[kSecond] = {};
  world_.windows[kSecond].value = L"https://example.org/now";
  now_ms_ += 1;
  EXPECT_EQ(read(kSecond), "https://example.org/now");
  EXPECT_EQ(world_.handle_lookups, 3);
}

TEST_F(AddressBar, AWindowThatDoesNotAnswerIsNotAskedAnything) {
  hung_.insert(kFirst);
  EXPECT_EQ(read(kFirst), std::nullopt);
  EXPECT_EQ(world_.creations, 0);
  EXPECT_EQ(world_.handle_lookups, 0);
  hung_.clear();
  EXPECT_EQ(read(kFirst), "https://example.com/one");
  hung_.insert(kFirst);
  EXPECT_EQ(read(kFirst), std::nullopt);  // not even its cached element
  EXPECT_EQ(world_.value_reads, 1);
}

TEST_F(AddressBar, TheBarsTextIsDecodedFromUtf16) {
  world_.windows[kFirst].value = L"https://example.com/caf\u00e9?q=\xD83D\xDE00&bad=\xD800";
  EXPECT_EQ(read(kFirst), "https://example.com/caf\u00e9?q=\U0001F600&bad=\uFFFD");
}

// A window of this process whose thread has stopped taking messages.
class HungWindow {
 public:
  explicit HungWindow(const wchar_t* title)
      : created_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this, title] {
      window_ = CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
      SetEvent(created_);
      WaitForSingleObject(release_, INFINITE);  // no messages while it waits
      if (window_) DestroyWindow(window_);
    });
    WaitForSingleObject(created_, INFINITE);
  }
  ~HungWindow() {
    SetEvent(release_);
    thread_.join();
    CloseHandle(created_);
    CloseHandle(release_);
  }
  HungWindow(const HungWindow&) = delete;
  HungWindow& operator=(const HungWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HANDLE created_, release_;
  HWND window_ = nullptr;
  std::thread thread_;
};

TEST(HungWindows, AreToldFromAnsweringOnesWithoutWaitingForThem) {
  HungWindow hung(L"Hung - Google Chrome");
  ASSERT_NE(hung.get(), nullptr);
  EXPECT_FALSE(observer::window_answers(hung.get()));
  const HWND answering = CreateWindowExW(0, L"STATIC", L"answers", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                         nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(answering, nullptr);
  EXPECT_TRUE(observer::window_answers(answering));
  DestroyWindow(answering);
}

// Asking the hung window for its text would wait for its thread forever.
TEST(HungWindows, TheTitleIsReadWithoutAskingTheWindow) {
  HungWindow hung(L"Hung - Google Chrome");
  ASSERT_NE(hung.get(), nullptr);
  EXPECT_EQ(observer::window_title(hung.get()), "Hung - Google Chrome");
}

TEST(HungWindows, TheAddressBarOfAHungWindowIsNotRead) {
  HungWindow hung(L"Hung - Google Chrome");
  ASSERT_NE(hung.get(), nullptr);
  World world;
  world.windows[hung.get()].value = L"https://example.com/";
  {
    observer::AddressBarState reader([&world](uia::IUIAutomation** out) {
      *out = new FakeAutomation(world);
      return S_OK;
    });
    EXPECT_EQ(reader.read(hung.get()), std::nullopt);
  }
  EXPECT_EQ(world.handle_lookups, 0);
  EXPECT_EQ(world.live, 0);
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
    observer::AddressBarState reader(
        [&](uia::IUIAutomation** out) {
          ++calls;
          *out = nullptr;
          return c.result;
        },
        [](HWND) { return true; });  // the stand-in windows all answer
    EXPECT_EQ(reader.automation(), observer::AddressBarState::Automation::not_created);
    for (HWND window : {kFirst, kSecond, kFirst}) EXPECT_EQ(reader.read(window), std::nullopt) << c.what;
    EXPECT_EQ(calls, 1) << c.what;
    EXPECT_EQ(reader.automation(), observer::AddressBarState::Automation::unavailable) << c.what;
  }
}

// The reader's objects live in the multithreaded apartment: the thread joins
// it before the object is made and leaves it only after the last is released.
TEST(AddressBarAutomation, ItsObjectsAreMadeAndReleasedWithinTheThreadsApartment) {
  World world;
  world.windows[kFirst].value = L"https://example.com/one";
  bool joined_for_creation = false;
  bool joined_while_reading = false;
  bool joined_after = true;
  std::optional<std::string> read;
  // A thread of its own, which no other test has joined to any apartment.
  std::thread([&] {
    {
      observer::AddressBarState reader(
          [&](uia::IUIAutomation** out) {
            joined_for_creation = in_own_mta();
            *out = new FakeAutomation(world);
            return S_OK;
          },
          [](HWND) { return true; });
      read = reader.read(kFirst);
      joined_while_reading = in_own_mta();
    }
    joined_after = in_own_mta();
  }).join();
  EXPECT_EQ(read, "https://example.com/one");
  EXPECT_TRUE(joined_for_creation);
  EXPECT_TRUE(joined_while_reading);
  EXPECT_FALSE(joined_after);
  EXPECT_EQ(world.live, 0);
  EXPECT_EQ(world.gone_outside_apartment, 0);
}

}  // namespace
