#pragma once
// Shared by the claim and acknowledgement reader tests: fixture files, the
// message of a refused file, and readable failure output (records print as
// their JSON form instead of raw bytes).
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "core/readers/ack.hpp"
#include "core/readers/json.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::readers {

inline void PrintTo(const SubmittedLine& v, std::ostream* os) {
  *os << nlohmann::json(v).dump();
}
inline void PrintTo(const SubmittedClaim& v, std::ostream* os) {
  *os << nlohmann::json(v).dump();
}
inline void PrintTo(const ClaimAck& v, std::ostream* os) {
  *os << nlohmann::json(v).dump();
}
inline void PrintTo(const BatchAck& v, std::ostream* os) {
  *os << nlohmann::json(v).dump();
}
inline void PrintTo(const AckPatient& v, std::ostream* os) {
  *os << nlohmann::json(v).dump();
}

namespace testing_support {

// The bytes of core/readers/tests/fixtures/<folder>/<name>.
inline std::string readerFixture(const std::string& folder, const std::string& name) {
  std::ifstream in(
      std::string(QUORVIAL_SOURCE_DIR) + "/core/readers/tests/fixtures/" + folder + "/" + name,
      std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  EXPECT_FALSE(out.str().empty()) << folder << "/" << name;
  return out.str();
}

// The message of the X12FatalError that `read` raises, or "" when it reads.
template <typename Read>
std::string fatalMessage(Read&& read) {
  try {
    read();
  } catch (const X12FatalError& e) {
    return e.what();
  }
  return "";
}

}  // namespace testing_support
}  // namespace quorvial::readers
