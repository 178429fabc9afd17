#pragma once
// What the page keeps of a loaded file: enough for routing, scoping and the
// toolbar, while the records themselves stay in the engine under a handle.
#include <nlohmann/json.hpp>

#include "core/readers/ack.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::queries {

nlohmann::json remitSummary(int handle, const readers::RemitFile& file);
nlohmann::json submissionSummary(int handle, const readers::SubmissionFile& file);
nlohmann::json ackSummary(int handle, const readers::AckFile& file);

}  // namespace quorvial::queries
