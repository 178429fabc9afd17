#pragma once
// The process's peak resident memory so far, for the benchmarks' counters.
#include <sys/resource.h>

namespace quorvial::bench {

inline double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

}  // namespace quorvial::bench
