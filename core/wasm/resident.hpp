#pragma once
// The one resident store of this module instance: the page's main-thread
// core keeps its loaded files, scopes and Redactor here.
#include "core/storage/resident.hpp"

namespace quorvial::wasm {

inline storage::ResidentStore& residentStore() {
  static storage::ResidentStore store;
  return store;
}

}  // namespace quorvial::wasm
