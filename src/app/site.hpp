#pragma once
// Addresses of the maker's sites. The page (link capture, the fee-schedule
// view) uses the same values; change them together.
#include <string_view>

namespace quorvial::app::site {

// Home page of the maker's web site: secure scheme, no path. The Help menu
// opens pages below it, the About box shows it.
inline constexpr std::string_view kMakerSite = "https://quorvial.com";
inline constexpr std::string_view kMakerHost = "quorvial.com";
// The web application's origin, to which the page resolves site-relative links.
inline constexpr std::string_view kWebAppOrigin = "https://app.quorvial.com";
// The published physician fee schedule's search page that the fee-schedule
// view links its source text to.
inline constexpr std::string_view kFeeScheduleSource =
    "https://www.cms.gov/medicare/physician-fee-schedule/search";
// Where a user can always get the current release.
inline constexpr std::string_view kDownloadPage = "https://quorvial.com/download";
inline constexpr std::string_view kDownloadPageDisplay = "quorvial.com/download";

}  // namespace quorvial::app::site
