/*
 * Collects a GIO stream into one string through a chain of asynchronous reads. read_next starts a
 * read, on_read takes its result and either starts the next one or calls finish, so at most one
 * read is under way per body. The state lives in a single heap object: a unique_ptr owns it while
 * code runs here, and GIO carries it as a raw pointer while a read is pending.
 */
#include "src/shell/body_reader.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace quorvial::shell {
namespace {

constexpr std::size_t kStep = 1 << 20;        // bytes asked for per read
constexpr std::size_t kProbe = 64 << 10;      // read when the buffer is full
constexpr std::size_t kMaxHint = 512u << 20;  // a hint beyond this is not trusted

// The first `length` bytes of `buffer` are body data and the rest is room for more. The object
// holds its own references to the stream and the cancellable.
struct Reading {
  GInputStream* stream;
  GCancellable* cancellable;
  std::string buffer;
  std::size_t length = 0;
  bool probing = false;  // the last read went to `probe`, not `buffer`
  char probe[kProbe];
  std::function<void(BodyRead)> done;

  ~Reading() {
    g_object_unref(stream);
    if (cancellable != nullptr) g_object_unref(cancellable);
  }
};

void on_read(GObject* source, GAsyncResult* result, gpointer data);

void read_next(std::unique_ptr<Reading> r) {
  Reading* raw = r.get();
  void* target = nullptr;
  std::size_t room = raw->buffer.size() - raw->length;
  // A full buffer may already hold the whole body (an exact hint): a small
  // read finds the end without growing it.
  raw->probing = room == 0;
  if (raw->probing) {
    target = raw->probe;
    room = kProbe;
  } else {
    target = raw->buffer.data() + raw->length;
    room = std::min(room, kStep);
  }
  // Ownership passes to the pending read, and on_read takes it back. `raw` stays valid for the
  // other arguments because release() does not destroy the object.
  g_input_stream_read_async(raw->stream, target, room, G_PRIORITY_DEFAULT, raw->cancellable,
                            on_read, r.release());
}

// The state is destroyed before the callback runs, so the stream reference is already dropped by
// then.
void finish(std::unique_ptr<Reading> r, BodyRead answer) {
  auto done = std::move(r->done);
  r.reset();
  done(std::move(answer));
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reading> r(static_cast<Reading*>(data));
  GError* error = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (n < 0) {
    BodyRead failed;
    failed.error = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    finish(std::move(r), std::move(failed));
    return;
  }
  if (n == 0) {
    // Cuts off the unused room, so `bytes` has exactly the length of the body.
    r->buffer.resize(r->length);
    BodyRead read;
    read.ok = true;
    read.bytes = std::move(r->buffer);
    finish(std::move(r), std::move(read));
    return;
  }
  const auto got = static_cast<std::size_t>(n);
  if (r->probing) {
    // A full 10-byte buffer grows to 1,048,586 bytes and a full 4 MiB one to 8 MiB. At least 1 MiB
    // is added, so the probe's 64 KiB or less always fits.
    r->buffer.resize(std::max(r->buffer.size() * 2, r->length + kStep));
    std::memcpy(r->buffer.data() + r->length, r->probe, got);
  }
  r->length += got;
  read_next(std::move(r));
}

}  // namespace

void read_body_async(GInputStream* stream, std::size_t size_hint, GCancellable* cancellable,
                     std::function<void(BodyRead)> done) {
  auto r = std::make_unique<Reading>();
  r->stream = G_INPUT_STREAM(g_object_ref(stream));
  r->cancellable = cancellable != nullptr ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr;
  r->done = std::move(done);
  // With an exact hint of 10, one read can fill the buffer and the probe then finds the end, so
  // nothing is reallocated.
  r->buffer.resize(size_hint > 0 && size_hint <= kMaxHint ? size_hint : kStep);
  read_next(std::move(r));
}

}  // namespace quorvial::shell
