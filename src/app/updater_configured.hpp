#pragma once
// Whether this build can update itself: the one predicate that decides if
// the self-update service exists, if the start-up check runs and what
// "Check for Updates…" does.
#include <string_view>

namespace quorvial::app {

// True when the plug-in section holds "updater" with a "pubkey" string that
// is not blank. Anything malformed counts as not configured.
bool updater_configured(std::string_view plugins_json);

}  // namespace quorvial::app
