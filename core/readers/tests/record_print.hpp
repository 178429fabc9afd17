#pragma once
// Readable failure output for the submitted-claim and acknowledgement records:
// GoogleTest prints them as their JSON form instead of raw bytes.
#include <ostream>

#include "core/readers/ack.hpp"
#include "core/readers/json.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::readers {

inline void PrintTo(const SubmittedLine& v, std::ostream* os) { *os << nlohmann::json(v).dump(); }
inline void PrintTo(const SubmittedClaim& v, std::ostream* os) { *os << nlohmann::json(v).dump(); }
inline void PrintTo(const ClaimAck& v, std::ostream* os) { *os << nlohmann::json(v).dump(); }
inline void PrintTo(const BatchAck& v, std::ostream* os) { *os << nlohmann::json(v).dump(); }
inline void PrintTo(const AckPatient& v, std::ostream* os) { *os << nlohmann::json(v).dump(); }

}  // namespace quorvial::readers
