#pragma once
#include <string>
#include <string_view>

namespace quorvial::exports {

// Text for XML content and attribute values: "&", "<", ">" and the double
// quote escaped (ampersand first), and the control characters XML 1.0 does
// not allow removed; tab, line feed and carriage return stay.
std::string xmlEscape(std::string_view text);

}  // namespace quorvial::exports
