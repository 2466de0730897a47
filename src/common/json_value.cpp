/*
 * Writes a parsed JSON value back as compact text without recursion. write_value keeps a stack of
 * Frames, one per open container, each holding pointers to its children in writing order and a
 * cursor. Each turn writes the pending value or opens a container, then takes the next item from
 * the top frame, and closes the frame when its items run out.
 */
#include "common/json_value.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace json {

namespace {

void write_number(const Value& v, std::string& out) {
  char buf[32];
  std::to_chars_result r{};
  // Unsigned is tested first, so a non-negative integer prints as unsigned and Int64 is reached
  // only by negatives. Every other number is a double, printed by to_chars in the shortest form
  // that reads back exactly.
  if (v.IsUint64()) {
    r = std::to_chars(buf, buf + sizeof buf, v.GetUint64());
  } else if (v.IsInt64()) {
    r = std::to_chars(buf, buf + sizeof buf, v.GetInt64());
  } else {
    r = std::to_chars(buf, buf + sizeof buf, v.GetDouble());
  }
  out.append(buf, r.ptr);
}

// One open container: its members or elements in writing order and how far
// the writing got.
struct Frame {
  std::vector<const Value*> items;  // arrays: elements; objects: names and values in turn
  std::size_t next = 0;
  bool object = false;
};

Frame open(const Value& v, KeyOrder order) {
  Frame f;
  if (v.IsArray()) {
    f.items.reserve(v.Size());
    for (const auto& e : v.GetArray()) f.items.push_back(&e);
    return f;
  }
  f.object = true;
  std::vector<const rapidjson::Value::Member*> members;
  members.reserve(v.MemberCount());
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) members.push_back(&*m);
  // stable_sort keeps members with equal names in their document order.
  if (order == KeyOrder::sorted)
    std::stable_sort(members.begin(), members.end(),
                     [](const auto* a, const auto* b) { return as_view(a->name) < as_view(b->name); });
  f.items.reserve(members.size() * 2);
  for (const auto* m : members) {
    f.items.push_back(&m->name);
    f.items.push_back(&m->value);
  }
  return f;
}

}  // namespace

void write_value(const Value& root, std::string& out, KeyOrder order) {
  std::vector<Frame> stack;
  const Value* v = &root;
  for (;;) {
    if (v != nullptr) {
      if (v->IsObject() || v->IsArray()) {
        out.push_back(v->IsObject() ? '{' : '[');
        stack.push_back(open(*v, order));
      } else if (v->IsString()) {
        write_string(out, as_view(*v));
      } else if (v->IsNumber()) {
        write_number(*v, out);
      } else if (v->IsBool()) {
        out.append(v->GetBool() ? "true" : "false");
      } else {
        out.append("null");
      }
      v = nullptr;
    }
    if (stack.empty()) return;
    Frame& top = stack.back();
    // Closing continues the loop at once, so the parent frame hands out its next item on the same
    // turn.
    if (top.next == top.items.size()) {
      out.push_back(top.object ? '}' : ']');
      stack.pop_back();
      continue;
    }
    // For objects, next advances by two per member, so this line is reached only at names and the
    // comma never comes between a name and its value.
    if (top.next > 0) out.push_back(',');
    if (top.object) {
      write_string(out, as_view(*top.items[top.next++]));
      out.push_back(':');
    }
    v = top.items[top.next++];
  }
}

std::string compact(const Value& v, KeyOrder order) {
  std::string out;
  write_value(v, out, order);
  return out;
}

}  // namespace json
