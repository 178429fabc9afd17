#pragma once
// A failure of the self-update service. Its text is what the user reads in
// the "Update check failed" or "Update failed" message, so it says plainly
// what went wrong.
#include <stdexcept>

namespace quorvial::updates {

struct UpdateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace quorvial::updates
