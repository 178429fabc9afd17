/*
 * Fetches one HTTPS address at a time through libcurl, either into a string or into a file
 * descriptor. The two public calls fill in a Sink with a limit and a destination, and transfer
 * lends it to libcurl, whose callback on_data writes through it during curl_easy_perform. Because
 * that callback can only stop the transfer, not explain why, it leaves the reason in the Sink, and
 * transfer turns that or the libcurl result into an UpdateError.
 */
#include "src/updates/http.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace quorvial::updates {
namespace {

struct Sink {
  std::uint64_t limit = 0;
  std::uint64_t written = 0;
  bool too_large = false;
  bool write_failed = false;
  int write_errno = 0;
  std::string* text = nullptr;  // either into memory ...
  int fd = -1;                  // ... or into a file
  const std::function<void(std::uint64_t, std::optional<std::uint64_t>)>* progress = nullptr;
  CURL* curl = nullptr;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t length = size * count;
  // A body of exactly limit bytes passes; the first block that would exceed it is dropped whole.
  if (sink->written + length > sink->limit) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  if (sink->text != nullptr) {
    sink->text->append(data, length);
  } else {
    // write may take only part of a block: if 10000 of 16384 bytes go through, the next round
    // writes the remaining 6384 from offset 10000.
    for (std::size_t done = 0; done < length;) {
      ssize_t put = ::write(sink->fd, data + done, length - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        sink->write_failed = true;
        // A write of 0 bytes sets no errno, so it is reported as a full disk.
        sink->write_errno = put < 0 ? errno : ENOSPC;
        return 0;
      }
      done += static_cast<std::size_t>(put);
    }
  }
  sink->written += length;
  if (sink->progress != nullptr && *sink->progress) {
    curl_off_t total = -1;
    curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    std::optional<std::uint64_t> known;
    // libcurl gives -1 when the server declared no length; progress then gets an empty total.
    if (total >= 0) known = static_cast<std::uint64_t>(total);
    (*sink->progress)(sink->written, known);
  }
  return length;
}

void require_https(const std::string& url) {
  // curl_strnequal ignores case and returns 0 for a mismatch, so an upper-case HTTPS prefix passes
  // too.
  if (url.size() < 8 || curl_strnequal(url.c_str(), "https://", 8) == 0) {
    throw UpdateError("The update address is not a secure (https) address.");
  }
}

// libcurl calls this about once a second, and more often while data flows;
// a non-zero answer ends the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return (*static_cast<const std::function<bool()>*>(user))() ? 1 : 0;
}

void transfer(const std::string& url, const HttpOptions& options, Sink& sink, bool package) {
  require_https(url);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw UpdateError("The network could not be used.");
  CURL* c = curl.get();
  sink.curl = c;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(
      headers, package ? "Accept: application/octet-stream" : "Accept: application/json");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                          curl_slist_free_all);
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // we run on worker threads
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT,
                   package ? options.package_timeout_seconds : options.description_timeout_seconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stall_seconds);
  // Lets libcurl refuse a declared length above the limit at once; on_data still counts the bytes
  // for answers that declare none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  if (options.cancelled) {
    // libcurl skips the progress callback unless NOPROGRESS is turned off. The pointer to
    // options.cancelled stays valid because curl_easy_perform returns before this function does.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &options.cancelled);
  }
  // A non-2xx body is not worth keeping: stop at the status line.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);

  const char* what =
      package ? "The update could not be downloaded" : "The update server could not be reached";
  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // The Sink's flags are tested before the general check of rc, because a return of 0 from on_data
  // shows up there only as a write error.
  if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    throw UpdateError(std::string(what) + ": the server sent more than allowed.");
  }
  if (sink.write_failed) {
    throw UpdateError("The update could not be saved next to the program: " +
                      std::string(std::strerror(sink.write_errno)) + ".");
  }
  // FAILONERROR covers only answers of 400 and above; the range test also turns away a 304, which
  // libcurl reports as success.
  if (rc == CURLE_HTTP_RETURNED_ERROR || (rc == CURLE_OK && (status < 200 || status > 299))) {
    throw UpdateError(std::string(what) + ": the server answered HTTP " + std::to_string(status) +
                      ".");
  }
  if (rc == CURLE_ABORTED_BY_CALLBACK) {
    throw UpdateError(std::string(what) + ": Quorvial is closing.");
  }
  if (rc != CURLE_OK) {
    std::string reason = error[0] != '\0' ? error : curl_easy_strerror(rc);
    throw UpdateError(std::string(what) + ": " + reason + ".");
  }
}

}  // namespace

void init_network() {
  static std::once_flag once;
  // Later calls have no effect, so both transfer functions can call this without knowing who came
  // first.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string https_get(const std::string& url, const HttpOptions& options) {
  init_network();
  std::string body;
  Sink sink;
  sink.limit = options.max_description_bytes;
  sink.text = &body;
  transfer(url, options, sink, false);
  return body;
}

// Writing starts at fd's current offset and leaves it at the end of the body. After an exception
// fd may hold part of the body, which the caller has to discard.
void https_download(
    const std::string& url, const HttpOptions& options, int fd,
    const std::function<void(std::uint64_t, std::optional<std::uint64_t>)>& progress) {
  init_network();
  Sink sink;
  sink.limit = options.max_package_bytes;
  sink.fd = fd;
  sink.progress = &progress;
  transfer(url, options, sink, true);
}

}  // namespace quorvial::updates
