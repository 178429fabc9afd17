#pragma once
// HTTPS-only transfers for the self-update service (libcurl). Plain HTTP is
// refused, also on redirects; only a 2xx answer counts; every transfer is
// bounded in time and size.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "src/updates/error.hpp"

namespace quorvial::updates {

struct HttpOptions {
  std::string ca_file;  // extra trust anchors (tests); empty: the system's
  long connect_timeout_seconds = 15;
  long description_timeout_seconds = 30;
  long package_timeout_seconds = 30 * 60;
  // A stalled download (below 1 byte/s for this long) is given up.
  long stall_seconds = 60;
  std::uint64_t max_description_bytes = 1 << 20;
  std::uint64_t max_package_bytes = 512ull << 20;
  std::string user_agent = "Quorvial";
  // Polled during a transfer; true ends it with an error (the program is
  // closing). None: never.
  std::function<bool()> cancelled;
};

// Once per process, before any other thread uses libcurl.
void init_network();

// The body of a 2xx answer. Throws UpdateError.
std::string https_get(const std::string& url, const HttpOptions& options);

// Writes the body of a 2xx answer to `fd`, asking for
// "application/octet-stream". Throws UpdateError.
void https_download(
    const std::string& url, const HttpOptions& options, int fd,
    const std::function<void(std::uint64_t, std::optional<std::uint64_t>)>& progress);

}  // namespace quorvial::updates
