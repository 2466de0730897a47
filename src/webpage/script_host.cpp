#include "webpage/script_host.hpp"

#include <quickjs.h>

#include "webpage/detection_script.hpp"

namespace webpage {
namespace {

// Bounds on what one call may use; exceeding either throws inside the
// script instead of taking the process down.
constexpr std::size_t kMemoryLimit = 32 * 1024 * 1024;
constexpr std::size_t kStackLimit = 512 * 1024;

// The engine writes lone surrogates as three-byte sequences; those, like any
// other malformed sequence, are not text the rest of the program can keep.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      n = 1;
      cp = c & 0x1fu;
    } else if (c >= 0xe0 && c <= 0xef) {
      n = 2;
      cp = c & 0x0fu;
    } else if (c >= 0xf0 && c <= 0xf4) {
      n = 3;
      cp = c & 0x07u;
    } else {
      return false;
    }
    if (s.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0u) != 0x80u) return false;
      cp = (cp << 6) | (cc & 0x3fu);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += n + 1;
  }
  return true;
}

// Discards the pending exception, whatever its value (null when the engine
// ran out of memory while building it).
void drop_exception(JSContext* ctx) { JS_FreeValue(ctx, JS_GetException(ctx)); }

// Frees a value when it leaves scope, so every path of a call releases all it took.
class Held {
 public:
  Held(JSContext* ctx, JSValue v) : ctx_(ctx), v_(v) {}
  ~Held() { JS_FreeValue(ctx_, v_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  JSValue get() const { return v_; }

 private:
  JSContext* ctx_;
  JSValue v_;
};

}  // namespace

ScriptHost::ScriptHost(std::string script) : script_(std::move(script)) {}

ScriptHost::~ScriptHost() { release(); }

void ScriptHost::release() {
  if (context_) JS_FreeContext(context_);
  if (runtime_) JS_FreeRuntime(runtime_);
  context_ = nullptr;
  runtime_ = nullptr;
}

bool ScriptHost::create() {
  runtime_ = JS_NewRuntime();
  if (runtime_) {
    JS_SetMemoryLimit(runtime_, kMemoryLimit);
    JS_SetMaxStackSize(runtime_, kStackLimit);
    context_ = JS_NewContext(runtime_);
  }
  if (context_) {
    ++evaluations_;
    // The engine reads one byte past the end, which std::string keeps as NUL.
    const JSValue result =
        JS_Eval(context_, script_.c_str(), script_.size(), "eval_script", JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_STRICT);
    if (!JS_IsException(result)) {
      JS_FreeValue(context_, result);
      state_ = State::ready;
      return true;
    }
    drop_exception(context_);
  }
  release();
  state_ = State::failed;
  return false;
}

std::optional<std::string> ScriptHost::detect(std::string_view url, std::string_view title) {
  if (state_ == State::failed) return std::nullopt;
  if (state_ == State::not_created && !create()) return std::nullopt;
  JSContext* ctx = context_;
  // Measure the stack limit from this call, wherever the caller's frame is.
  JS_UpdateStackTop(runtime_);

  const Held global(ctx, JS_GetGlobalObject(ctx));
  const Held fn(ctx, JS_GetPropertyStr(ctx, global.get(), "vemloDetect"));
  if (JS_IsException(fn.get())) {
    drop_exception(ctx);
    return std::nullopt;
  }
  if (!JS_IsFunction(ctx, fn.get())) return std::nullopt;

  JSValue args[2] = {JS_NewStringLen(ctx, url.data(), url.size()), JS_NewStringLen(ctx, title.data(), title.size())};
  const Held arg0(ctx, args[0]);
  const Held arg1(ctx, args[1]);
  if (JS_IsException(args[0]) || JS_IsException(args[1])) {
    drop_exception(ctx);
    return std::nullopt;
  }
  const Held result(ctx, JS_Call(ctx, fn.get(), JS_UNDEFINED, 2, args));
  if (JS_IsException(result.get())) {
    drop_exception(ctx);
    return std::nullopt;
  }
  if (!JS_IsString(result.get())) return std::nullopt;

  std::size_t length = 0;
  const char* text = JS_ToCStringLen(ctx, &length, result.get());
  if (!text) {
    drop_exception(ctx);
    return std::nullopt;
  }
  std::optional<std::string> out;
  if (valid_utf8({text, length})) out.emplace(text, length);
  JS_FreeCString(ctx, text);
  return out;
}

ScriptHost& thread_host() {
  thread_local ScriptHost host{std::string(detection_script())};
  return host;
}

}  // namespace webpage
