#pragma once
// Bytes to text the way the page's TextDecoder does it, so that the core
// and the page see the same characters in the same file.
#include <optional>
#include <string>
#include <string_view>

namespace quorvial::readers {

// Strict UTF-8 (overlong forms, encoded surrogates and code points past
// U+10FFFF are failures); one leading byte-order mark is dropped. None when
// the bytes are not UTF-8.
std::optional<std::string> decodeUtf8Strict(std::string_view bytes);
// UTF-8 in which each maximal invalid subpart becomes one U+FFFD; one leading
// byte-order mark is dropped.
std::string decodeUtf8Lenient(std::string_view bytes);
// windows-1252 as the encoding standard defines it: 0x80-0x9F through its
// table (0x81, 0x8D, 0x8F, 0x90, 0x9D stay C1 controls), the rest byte for
// code point. Never fails; a byte-order mark is kept as "ï»¿".
std::string decodeWindows1252(std::string_view bytes);

// UTF-16 or UTF-32 text that begins with its byte-order mark, decoded to
// UTF-8 without the mark (a broken surrogate or a code point past U+10FFFF
// becomes U+FFFD); none when the bytes begin with no such mark.
std::optional<std::string> decodeByByteOrderMark(std::string_view bytes);

// UTF-16 or UTF-32 by its byte-order mark, else strict UTF-8, else
// windows-1252.
std::string decodeText(std::string_view bytes);
// Whether the bytes are UTF-8 as decodeText reads them (strictly).
bool isUtf8(std::string_view bytes);
// Bytes for which isUtf8 holds, as the text decodeText would give, made
// where they stand (a leading byte-order mark dropped): no second copy.
std::string keptUtf8Text(std::string&& bytes);
// Sizes `bytes` to `size` for the caller to write every byte of: where the
// library allows it, the bytes are not zeroed first (a dropped file is
// hundreds of megabytes, about to be copied over).
inline void resizeForOverwrite(std::string& bytes, std::size_t size) {
#if defined(_LIBCPP_VERSION)
  bytes.__resize_default_init(size);
#elif defined(__cpp_lib_string_resize_and_overwrite)
  bytes.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
#else
  bytes.resize(size);
#endif
}
// The text of a CSV file's rows: by its byte-order mark as decodeText, else
// lenient UTF-8.
std::string decodeCsvText(std::string_view bytes);

}  // namespace quorvial::readers
