/*
 * Hashes the bytes with GLib and wraps the base64 digest as a quoted policy source.
 */
#include "tools/embed_assets/csp_hash.hpp"

#include <glib.h>

namespace quorvial::tools {

std::string csp_hash(const std::string& bytes) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  // In and out: the buffer's room going in, the digest's length coming back.
  gsize length = sizeof digest;
  g_checksum_get_digest(sum, digest, &length);
  g_checksum_free(sum);
  gchar* b64 = g_base64_encode(digest, length);
  std::string out = std::string("'sha256-") + b64 + "'";
  g_free(b64);
  return out;
}

}  // namespace quorvial::tools
