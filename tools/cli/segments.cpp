// quorvial-core segments FILE: the file's delimiters and kept segments as
// JSON. Written segment by segment: a file of one huge segment would need
// several times its size again as a JSON tree.
#include <iostream>
#include <memory>
#include <new>

#include "core/readers/json.hpp"
#include "core/readers/json_writer.hpp"
#include "tools/cli/commands.hpp"

namespace {

namespace readers = quorvial::readers;

void putSegment(std::string& o, const readers::Segment& s) {
  readers::jsonout::Obj j(o);
  j.integer("index", s.index);
  j.text("id", s.id);
  std::string& out = j.key("elements");
  out += '[';
  for (std::size_t i = 0; i < s.elements.size(); ++i) {
    if (i > 0) out += ',';
    readers::jsonout::putText(out, s.elements[i]);
  }
  out += ']';
  j.text("raw", s.raw);
}

int segmentsCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: quorvial-core segments FILE\n";
    return 2;
  }
  try {
    readers::SplitResult result = readers::splitSegments(
        std::make_shared<const std::string>(quorvial::cli::readFile(args[0])));
    nlohmann::json head = readers::splitResultJson(
        readers::SplitResult{result.delimiters, {}, result.hasIsa, result.changes});
    std::string out = readers::dumpJson(head);
    out.resize(out.size() - 3);  // "[]}" of the empty segment list
    out += '[';
    for (std::size_t i = 0; i < result.segments.size(); ++i) {
      if (i > 0) out += ',';
      putSegment(out, result.segments[i]);
      if (out.size() > (1u << 20)) {
        std::cout << out;
        out.clear();
      }
    }
    out += "]}\n";
    std::cout << out;
    return 0;
  } catch (const readers::X12FatalError& e) {
    std::cout << readers::dumpJson(nlohmann::json{{"error", e.what()}}) << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout << readers::dumpJson(
                     nlohmann::json{{"error", "Not enough memory to read this file."}})
              << "\n";
    return 1;
  }
}

const quorvial::cli::Register registration("segments", "segments FILE", segmentsCommand);

}  // namespace
