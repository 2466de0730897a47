// An optional value kept out of line. The engine record holds records that
// later modules declare (the observer's sample, the agents' sessions, the
// account's projects); keeping them boxed lets the record name them by a
// forward declaration, so every module can include the record without
// including all of the others. A value is copied and destroyed through
// functions captured where it was stored, where its type is complete.
#pragma once

#include <utility>

namespace engine {

template <class T>
class Boxed {
 public:
  Boxed() noexcept = default;
  Boxed(const Boxed& other) : ptr_(other.ptr_ ? other.ops_->clone(other.ptr_) : nullptr), ops_(other.ops_) {}
  Boxed(Boxed&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)), ops_(other.ops_) {}
  Boxed& operator=(Boxed other) noexcept {
    std::swap(ptr_, other.ptr_);
    std::swap(ops_, other.ops_);
    return *this;
  }
  ~Boxed() { reset(); }

  // Storing a value needs T complete at the call site.
  template <class... Args>
  T& emplace(Args&&... args) {
    T* fresh = new T(std::forward<Args>(args)...);
    reset();
    ptr_ = fresh;
    ops_ = &kOps<T>;
    return *ptr_;
  }
  Boxed& operator=(const T& value) {
    emplace(value);
    return *this;
  }
  Boxed& operator=(T&& value) {
    emplace(std::move(value));
    return *this;
  }

  void reset() noexcept {
    if (ptr_) ops_->destroy(ptr_);
    ptr_ = nullptr;
  }

  bool has_value() const noexcept { return ptr_ != nullptr; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  T& operator*() noexcept { return *ptr_; }
  const T& operator*() const noexcept { return *ptr_; }
  T* operator->() noexcept { return ptr_; }
  const T* operator->() const noexcept { return ptr_; }
  T* get() noexcept { return ptr_; }
  const T* get() const noexcept { return ptr_; }

 private:
  struct Ops {
    T* (*clone)(const T*);
    void (*destroy)(T*) noexcept;
  };
  template <class U>
  static constexpr Ops kOps{[](const U* p) { return new U(*p); }, [](U* p) noexcept { delete p; }};

  T* ptr_ = nullptr;
  const Ops* ops_ = nullptr;
};

}  // namespace engine
