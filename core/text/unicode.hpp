#pragma once
// Text helpers that give the core the page's string semantics over UTF-8:
// lengths and cuts in UTF-16 code units (what a script's `length` and
// `slice` count), the script engine's white-space set for trimming, and full
// Unicode case mapping as `toUpperCase`/`toLowerCase` do it.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvial::text {

// Decodes the code point starting at `pos` (advancing it). Invalid or cut
// sequences decode as U+FFFD one byte at a time, so scanning never stalls.
char32_t decodeAt(std::string_view s, std::size_t& pos);
// The code point that ends right before `end`, or U+FFFD for a broken tail;
// `start` receives where it begins. `end` must be > 0.
char32_t decodeBefore(std::string_view s, std::size_t end, std::size_t& start);
void appendUtf8(std::string& out, char32_t cp);

// Where the run of ASCII bytes from `at` ends: the first byte from there
// of 0x80 or more, or the text's end. Sixty-four bytes are checked at a
// time where the target has 16-byte vectors, else eight.
std::size_t asciiRunEnd(std::string_view s, std::size_t at = 0);

// Length in UTF-16 code units: one per code point below U+10000, two above.
std::size_t utf16Length(std::string_view s);
// The longest prefix holding at most `units` UTF-16 code units. A code point
// outside the BMP that would straddle the limit is left out whole.
std::string_view cutUtf16(std::string_view s, std::size_t units);
// True when `s` has at least `units` UTF-16 code units (stops counting early).
bool hasUtf16Length(std::string_view s, std::size_t units);

// The script engine's WhiteSpace and LineTerminator set: TAB LF VT FF CR SP,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000,
// U+FEFF.
bool isWhiteSpace(char32_t cp);
std::string_view trim(std::string_view s);
std::string_view trimStart(std::string_view s);
std::string_view trimEnd(std::string_view s);
// True when the text is empty or only white space.
bool isBlank(std::string_view s);

// Full, locale-independent Unicode case mapping (ß → SS, İ → i̇, final Σ → ς).
std::string toUpper(std::string_view s);
// The same written into a caller's buffer, for keys built by the hundred
// thousand: appends toUpper(s) to `out`; or makes `out` toUpper(trim(s)) in
// the storage it has.
void appendUpper(std::string& out, std::string_view s);
void assignUpperTrimmed(std::string& out, std::string_view s);
std::string toLower(std::string_view s);
// ASCII-only variants, for texts known to hold codes made of ASCII letters.
std::string asciiUpper(std::string_view s);

}  // namespace quorvial::text
