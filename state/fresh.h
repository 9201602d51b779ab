// Members that cannot be copied (atomics shared with another thread, locks)
// inside structs that are reset by assigning a fresh one: assigning copies
// the value (a lock stays the lock it is), so `s = S{}` resets them too.
// Whoever owns such a struct stops the other threads before resetting it.
#pragma once
#include <atomic>
#include <mutex>

namespace vdoc {

template <class T>
struct FreshAtomic : std::atomic<T> {
  FreshAtomic() : std::atomic<T>(T{}) {}
  FreshAtomic(T v) : std::atomic<T>(v) {}  // NOLINT: reads as the value it holds
  FreshAtomic(const FreshAtomic& o) : std::atomic<T>(o.load()) {}
  FreshAtomic& operator=(const FreshAtomic& o) {
    this->store(o.load());
    return *this;
  }
  using std::atomic<T>::operator=;
};

// A mutex that a fresh struct's assignment leaves as it is.
struct FreshMutex : std::mutex {
  FreshMutex() = default;
  FreshMutex(const FreshMutex&) {}
  FreshMutex& operator=(const FreshMutex&) { return *this; }
};

}  // namespace vdoc
