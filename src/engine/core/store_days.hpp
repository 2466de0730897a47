// The day cache of the engine record and the questions asked of it: one
// day's spans as the page sees them, and the spans of the last few days.
// All of it runs under the engine lock held by the caller; none of it saves,
// marks anything dirty or notifies.
//
// These store operations live in the engine's folder because they work on
// the engine record (engine::Engine), which src/store, a lower layer, cannot
// name; they keep the store:: names the rest of the program knows them by.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "store/days.hpp"

namespace store {

// The day's list in the cache, read from its day file on first use. A missing
// or broken file gives an empty day, which is cached like any other; a broken
// file's bytes are kept beside it first.
std::vector<Span>& day(engine::Engine& e, std::string_view key);

// The spans that overlap the local day named by the text: those filed under
// the day and the day before, with the running span once it counts, in start
// order. Empty for a text that is no date or a day the local clock skips.
std::vector<Span> day_spans(engine::Engine& e, std::string_view key_text);

// The same spans read in place, unordered: those filed under the window's day
// and the day before that overlap it, then the running span's view (which
// replaces its stored copy). For callers that only add up or look.
void for_each_day_span(engine::Engine& e, const DayWindow& window, const std::function<void(const Span&)>& fn);

// Walks the days now - hi days back to now - lo days back, oldest first, in
// steps of 86,400,000 ms of real time (around a clock change one date can be
// visited twice or skipped), looking each day up only when it reaches it.
// next() and collect() give copies; a range-for reads the spans in place in
// the day cache, valid until the record next changes. The running span is not
// among them.
class DaysBack {
 public:
  DaysBack(engine::Engine& e, std::int64_t now, std::int64_t lo, std::int64_t hi);

  std::optional<Span> next();
  std::vector<Span> collect();
  // The next span where it lies in the cache; null after the last.
  const Span* next_in_place();

  class iterator {
   public:
    using value_type = Span;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(DaysBack* walk) : walk_(walk) { ++*this; }
    const Span& operator*() const { return *current_; }
    const Span* operator->() const { return current_; }
    iterator& operator++() {
      current_ = walk_->next_in_place();
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return current_ == nullptr; }

   private:
    DaysBack* walk_ = nullptr;
    const Span* current_ = nullptr;
  };
  iterator begin() { return iterator(this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  engine::Engine* engine_;
  std::int64_t now_;
  std::int64_t lo_;
  std::int64_t i_;  // the next day offset to look up
  const std::vector<Span>* current_day_ = nullptr;
  std::size_t pos_ = 0;
};

DaysBack recent_spans(engine::Engine& e, std::int64_t now, std::int64_t lo, std::int64_t hi);

}  // namespace store
