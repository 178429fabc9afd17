# How the WebAssembly core is compiled. Every layer and the bindings take
# the same flags: objects built with two exception modes cannot be linked.
#
# Exceptions: "wasm" uses the engine's own exception instructions (every
# engine the page runs in has them: Chromium, WebKitGTK, Node). "js" is the
# older emulation, where every call that may unwind through a destructor
# leaves the module for a script trampoline and comes back; on the readers
# that cost several times the work itself.
set(QUORVIAL_WASM_EXCEPTIONS "wasm" CACHE STRING "C++ exceptions in the WebAssembly core: wasm or js")
set_property(CACHE QUORVIAL_WASM_EXCEPTIONS PROPERTY STRINGS wasm js)
option(QUORVIAL_WASM_SIMD "Let the compiler use 128-bit SIMD in the WebAssembly core" ON)
option(QUORVIAL_WASM_LTO "Link-time optimisation of the WebAssembly core" ON)
# SIMD and LTO together make the 835 reader about a quarter faster. The
# toolchain offers dlmalloc and emmalloc; emmalloc is smaller but about 15%
# slower on the readers, whose time is mostly small allocations.
set(QUORVIAL_WASM_MALLOC "dlmalloc" CACHE STRING "The allocator of the WebAssembly core: dlmalloc or emmalloc")
# Memory grows by a fifth at a time from here; a large drop grows it a few
# times, each in place (the maximum is reserved up front).
set(QUORVIAL_WASM_INITIAL_MEMORY "64MB" CACHE STRING "The WebAssembly core's memory at start-up")

if(QUORVIAL_WASM_EXCEPTIONS STREQUAL "wasm")
  set(QUORVIAL_WASM_FLAGS -fwasm-exceptions)
elseif(QUORVIAL_WASM_EXCEPTIONS STREQUAL "js")
  set(QUORVIAL_WASM_FLAGS -fexceptions)
else()
  message(FATAL_ERROR "QUORVIAL_WASM_EXCEPTIONS must be wasm or js, not ${QUORVIAL_WASM_EXCEPTIONS}")
endif()
if(QUORVIAL_WASM_SIMD)
  list(APPEND QUORVIAL_WASM_FLAGS -msimd128)
endif()
if(QUORVIAL_WASM_LTO)
  list(APPEND QUORVIAL_WASM_FLAGS -flto)
endif()
