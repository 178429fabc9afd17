// The module's own memory, for the benchmarks and the page's diagnostics:
// how large its linear memory has grown (it never shrinks, so this is the
// most it has held at once, plus what the allocator kept in reserve) and
// how much of it the allocator has handed out now.
#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <malloc.h>

namespace {

emscripten::val coreMemory() {
  emscripten::val out = emscripten::val::object();
  out.set("memoryBytes", static_cast<double>(__builtin_wasm_memory_size(0)) * 65536.0);
  out.set("inUseBytes", static_cast<double>(mallinfo().uordblks));
  return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_memory) {
  emscripten::function("coreMemory", &coreMemory);
}
