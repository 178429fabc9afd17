#pragma once
// Reading a request's body without holding up the main loop: GIO reads the
// stream in steps, each step's completion is dispatched by the calling
// thread's main context between other events, and the bytes land directly in
// the buffer that is then handed on (moved, never copied again).
#include <gio/gio.h>

#include <cstddef>
#include <functional>
#include <string>

namespace quorvial::shell {

struct BodyRead {
  bool ok = false;
  std::string bytes;  // the whole body when ok
  std::string error;  // why not, otherwise
};

// Reads `stream` to its end and calls `done` once, on the calling thread's
// main context, never before this returns. `size_hint` (such as a
// Content-Length; 0: unknown) only sizes the buffer. A cancelled or failed
// read answers ok = false with the reason.
void read_body_async(GInputStream* stream, std::size_t size_hint, GCancellable* cancellable,
                     std::function<void(BodyRead)> done);

}  // namespace quorvial::shell
