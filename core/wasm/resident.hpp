#pragma once
// The one engine state of this module instance: its loaded files, scopes,
// analysis and Redactor. The older by-handle bindings use the same store.
#include "core/queries/engine_state.hpp"
#include "core/resident/resident.hpp"

namespace quorvial::wasm {

inline queries::EngineState& engineState() {
  static queries::EngineState state;
  return state;
}

inline resident::ResidentStore& residentStore() {
  return engineState().store();
}

}  // namespace quorvial::wasm
