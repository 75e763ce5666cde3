#pragma once
// Words shared between threads (event codes, flags, counts, current values) stay plain
// int and float fields in the shared records, because the host reads them in place.
// Every access from code that may race goes through these helpers: counts are
// published with release after the values they cover and read with acquire.
#include <atomic>
#include <type_traits>

namespace platform {

// Loads take a const word too (a paint that only reads a record): the word itself is
// never const, another thread writes it.
template <typename T>
inline std::remove_const_t<T> LoadAcquire(T& word) {
  using U = std::remove_const_t<T>;
  return std::atomic_ref<U>(const_cast<U&>(word)).load(std::memory_order_acquire);
}

template <typename T>
inline void StoreRelease(T& word, T value) { std::atomic_ref<T>(word).store(value, std::memory_order_release); }

template <typename T>
inline std::remove_const_t<T> LoadRelaxed(T& word) {
  using U = std::remove_const_t<T>;
  return std::atomic_ref<U>(const_cast<U&>(word)).load(std::memory_order_relaxed);
}

template <typename T>
inline void StoreRelaxed(T& word, T value) { std::atomic_ref<T>(word).store(value, std::memory_order_relaxed); }

// Takes a code and clears it in one step, so a code set meanwhile is never lost.
template <typename T>
inline T Take(T& word) { return std::atomic_ref<T>(word).exchange(T{}, std::memory_order_acq_rel); }

}  // namespace platform
