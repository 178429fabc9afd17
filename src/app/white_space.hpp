#pragma once
// Trimming by the Unicode White_Space property (TAB to CR, SPACE, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
// Host settings files use this set; the page's script set differs (it has
// U+FEFF and lacks U+0085), which is why this is not text::trim.
#include <string_view>

namespace quorvial::app {

bool is_unicode_white_space(char32_t cp);
std::string_view trim_white_space(std::string_view s);

}  // namespace quorvial::app
