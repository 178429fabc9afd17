#pragma once
// What the page keeps of a loaded file: enough for routing, scoping and the
// toolbar, while the records themselves stay in the engine under a handle.
#include <nlohmann/json.hpp>
#include <string>

#include "core/readers/ack.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::queries {

// Each summary's JSON text appended to `o`: the text dumpJson gives for the
// tree form below (its keys in their sorted order), written directly.
void appendRemitSummary(std::string& o, int handle, const readers::RemitFile& file);
void appendSubmissionSummary(std::string& o, int handle, const readers::SubmissionFile& file);
void appendAckSummary(std::string& o, int handle, const readers::AckFile& file);

nlohmann::json remitSummary(int handle, const readers::RemitFile& file);
nlohmann::json submissionSummary(int handle, const readers::SubmissionFile& file);
nlohmann::json ackSummary(int handle, const readers::AckFile& file);

}  // namespace quorvial::queries
