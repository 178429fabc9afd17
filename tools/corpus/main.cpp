// quorvial-corpus [--seed N] [--files N] [--claims N] [--line-feeds] [--large-mb N] DIR
//   Writes N sets of remit-NNNN.835, claims-NNNN.837 and acks-NNNN.277 into
//   DIR (the 837 and 277CA cover the 835's claims); with --large-mb, one
//   large.835 of about that many MB instead.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/generator/corpus.hpp"

namespace {

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out)
    std::cerr << "quorvial-corpus: cannot write " << path << ": " << std::strerror(errno) << "\n";
  return static_cast<bool>(out);
}

// Returns the exit code 2 for bad arguments, so callers can return it directly; failures to create
// or write give 1.
int usage() {
  std::cerr << "usage: quorvial-corpus [--seed N] [--files N] [--claims N] [--line-feeds] "
               "[--large-mb N] DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  int files = 10;
  long largeMb = 0;
  quorvial::bench::CorpusOptions options;
  std::string dir;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      // Advances i past the option's argument, so the loop does not read it again as an option or
      // as DIR. A missing argument throws, as std::stoi and its kin do on text that is no number
      // or is out of range, and the catch below turns each into the usage text.
      const auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(arg);
        return argv[++i];
      };
      if (arg == "--seed")
        seed = std::stoull(value());
      else if (arg == "--files")
        files = std::stoi(value());
      else if (arg == "--claims")
        options.claimsPerFile = std::stoi(value());
      else if (arg == "--line-feeds")
        options.lineFeeds = true;
      else if (arg == "--large-mb")
        largeMb = std::stol(value());
      else if (!arg.empty() && arg[0] == '-')
        return usage();
      else
        dir = arg;
    }
  } catch (const std::exception&) {
    return usage();
  }
  // Zero files is accepted: the directory is still made and the run succeeds.
  if (dir.empty() || files < 0 || options.claimsPerFile < 1 || largeMb < 0) return usage();
  // Makes one level only, so the parent must exist; a directory already there is reused.
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::cerr << "quorvial-corpus: cannot create " << dir << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  if (largeMb > 0) {
    // Megabytes are decimal here: 3 asks for 3000000 bytes. The file and claim counts have no
    // effect on this path.
    const auto text = quorvial::bench::generateLargeRemit(
        seed, static_cast<std::size_t>(largeMb) * 1000 * 1000, options.lineFeeds);
    return writeFile(dir + "/large.835", text) ? 0 : 1;
  }
  quorvial::bench::Rng rng(seed);
  for (int f = 0; f < files; ++f) {
    const auto set = quorvial::bench::generateSet(rng, f, options);
    char number[16];
    // Names count from 1, so the first set is 0001; past 9999 the number simply grows wider.
    std::snprintf(number, sizeof number, "%04d", f + 1);
    // Stops at the first failed write, leaving the files already written in place.
    if (!writeFile(dir + "/remit-" + number + ".835", set.remit) ||
        !writeFile(dir + "/claims-" + number + ".837", set.claims) ||
        !writeFile(dir + "/acks-" + number + ".277", set.acks))
      return 1;
  }
  return 0;
}
