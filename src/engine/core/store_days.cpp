#include "engine/core/store_days.hpp"

#include <algorithm>

#include "store/files.hpp"
#include "store/unreadable.hpp"

namespace store {

std::vector<Span>& day(engine::Engine& e, std::string_view key) {
  if (auto it = e.days.find(std::string(key)); it != e.days.end()) return it->second;
  const auto file = day_file(e.history_dir, key);
  std::vector<Span> list;
  if (const auto text = read_file(file)) {
    if (auto spans = parse_spans(*text))
      list = std::move(*spans);
    else
      // The next span filed under the day rewrites the file with the cached
      // list alone: the day's earlier time must survive somewhere.
      keep_unreadable(file, *text, e.ports.now());
  }
  // Files this program writes are in start order; one that is not (written
  // by hand, say) is put in order once here, so filing can insert in place.
  if (!std::ranges::is_sorted(list, {}, &Span::startedAt)) std::ranges::stable_sort(list, {}, &Span::startedAt);
  return e.days.emplace(std::string(key), std::move(list)).first->second;
}

void for_each_day_span(engine::Engine& e, const DayWindow& w, const std::function<void(const Span&)>& fn) {
  const auto overlaps = [&](const Span& s) { return s.startedAt < w.end && s.endedAt > w.start; };
  const auto view = open_span_view(e.tracker.open);
  for (const auto* spans : {&day(e, w.previous), &day(e, w.day)}) {
    for (const Span& s : *spans) {
      if (overlaps(s) && !(view && s.id == view->id)) fn(s);
    }
  }
  if (view && overlaps(*view)) fn(*view);
}

std::vector<Span> day_spans(engine::Engine& e, std::string_view key_text) {
  const auto w = day_window(key_text);
  if (!w) return {};
  // Only spans that overlap the window are copied; the day before mostly does not.
  std::vector<Span> list;
  for_each_day_span(e, *w, [&](const Span& s) { list.push_back(s); });
  std::ranges::stable_sort(list, {}, &Span::startedAt);
  return list;
}

DaysBack::DaysBack(engine::Engine& e, std::int64_t now, std::int64_t lo, std::int64_t hi)
    : engine_(&e), now_(now), lo_(lo), i_(hi) {}

const Span* DaysBack::next_in_place() {
  while (!current_day_ || pos_ >= current_day_->size()) {
    if (i_ < lo_) return nullptr;
    current_day_ = &day(*engine_, day_key(now_ - i_ * kDayMs));
    pos_ = 0;
    --i_;
  }
  return &(*current_day_)[pos_++];
}

std::optional<Span> DaysBack::next() {
  const Span* s = next_in_place();
  if (s == nullptr) return std::nullopt;
  return *s;
}

std::vector<Span> DaysBack::collect() {
  std::vector<Span> out;
  while (auto s = next()) out.push_back(std::move(*s));
  return out;
}

DaysBack recent_spans(engine::Engine& e, std::int64_t now, std::int64_t lo, std::int64_t hi) {
  return DaysBack(e, now, lo, hi);
}

}  // namespace store
