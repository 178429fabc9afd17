#pragma once
// Upper-cased texts written into a caller's buffer, for the keys an analysis
// builds by the hundred thousand: codes and names are ASCII almost always,
// and are upper-cased there in one pass; any other text takes the full
// Unicode mapping, so the result is always toUpper's.
#include <string>
#include <string_view>

namespace quorvial::text {

// Appends toUpper(s) to `out`.
void appendUpper(std::string& out, std::string_view s);
// `out` becomes toUpper(trim(s)), in the storage it has.
void assignUpperTrimmed(std::string& out, std::string_view s);

}  // namespace quorvial::text
