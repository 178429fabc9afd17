#include "core/readers/remit.hpp"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/readers/json_writer.hpp"
#include "tools/cli/commands.hpp"

namespace {

// Prints the RemitFile JSON of one 835 file, or {"error": message}.
int remitCommand(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::cerr << "usage: quorvial-core parse835 FILE [FILE-ID]\n";
    return 2;
  }
  // The file's bytes are its text, kept by the records without a copy; the
  // JSON goes out as it is written, never held whole.
  auto text = std::make_shared<const std::string>(quorvial::cli::readFile(args[0]));
  quorvial::readers::Parse835Options options{args.size() > 1 ? args[1] : "r1",
                                             static_cast<std::int64_t>(text->size())};
  try {
    const quorvial::readers::RemitFile file =
        quorvial::readers::parse835(std::move(text), args[0], options);
    std::string out;
    quorvial::readers::jsonout::Spill spill(out, std::cout);
    quorvial::readers::appendRemitFileJson(out, file);
    spill.flush();
    std::cout << "\n";
    return 0;
  } catch (const quorvial::readers::X12FatalError& e) {
    std::cout << R"({"error":)" << nlohmann::json(e.what()).dump() << "}\n";
    return 1;
  }
}

const quorvial::cli::Register registration("parse835", "parse835 FILE [FILE-ID]", remitCommand);

}  // namespace
