#pragma once
// A value with the mutex that guards it. The shared host state keeps one of
// these per field so that each field can be locked on its own, in the order
// the owning type documents.
#include <mutex>

namespace quorvial::incoming {

template <class T>
struct Guarded {
  std::mutex mutex;
  T value{};
};

}  // namespace quorvial::incoming
