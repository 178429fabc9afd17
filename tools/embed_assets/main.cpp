// embed_assets DIST OUT.cpp
//
// Compresses every regular file under DIST with Brotli and writes them as the
// host's asset table (C++), keyed by "/" + the path inside DIST. It also
// writes the policy's script hashes, computed from the very bytes it embeds,
// so the table and the hashes can never come from different page builds:
//   - one hash per script file (.js, .mjs), in key order (byte-wise);
//   - per HTML file, one hash per inline script, in document order.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/embed_assets/csp_hash.hpp"
#include "tools/embed_assets/inline_scripts.hpp"

namespace fs = std::filesystem;
using quorvial::tools::csp_hash;
using quorvial::tools::inline_scripts;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string compress(const std::string& plain) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             plain.size(), reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string cpp_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

void write_bytes(std::ostream& out, const std::string& bytes) {
  const std::size_t per_line = 32;
  if (bytes.empty()) out << "\"\"";
  for (std::size_t i = 0; i < bytes.size(); i += per_line) {
    out << (i == 0 ? "" : "\n    ") << '"';
    for (std::size_t j = i; j < std::min(bytes.size(), i + per_line); ++j) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(bytes[j]));
      out << buf;
    }
    out << '"';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets DIST OUT.cpp\n";
    return 2;
  }
  try {
    fs::path dist = argv[1];
    if (!fs::is_regular_file(dist / "index.html")) {
      throw std::runtime_error("no index.html in " + dist.string() + " (build the page first)");
    }
    std::map<std::string, fs::path> files;  // key -> file, in byte order of the key
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      if (!entry.is_regular_file()) continue;
      std::string key = "/" + fs::relative(entry.path(), dist).generic_string();
      files[key] = entry.path();
    }

    std::ostringstream body;
    std::vector<std::string> globals;
    std::map<std::string, std::vector<std::string>> pages;
    std::ostringstream entries;
    std::size_t index = 0;
    for (const auto& [key, path] : files) {
      std::string plain = read_file(path);
      std::string packed = compress(plain);
      if (ends_with(key, ".js") || ends_with(key, ".mjs")) globals.push_back(csp_hash(plain));
      if (ends_with(key, ".html")) {
        for (const std::string& script : inline_scripts(plain)) {
          pages[key].push_back(csp_hash(script));
        }
      }
      body << "const unsigned char k" << index << "[] =\n    ";
      write_bytes(body, packed);
      body << ";\n";
      entries << "      {" << cpp_string(key) << ", k" << index << ", " << packed.size() << ", "
              << plain.size() << "},\n";
      ++index;
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "// Written by tools/embed_assets from the page build. Do not edit.\n"
        << "#include \"src/app/asset_table.hpp\"\n\n"
        << "namespace quorvial::app {\nnamespace {\n\n"
        << body.str() << "\n}  // namespace\n\n"
        << "const AssetTable& embedded_assets() {\n"
        << "  static const AssetTable table{\n    {\n"
        << entries.str() << "    },\n    {\n";
    for (const auto& hash : globals) out << "      " << cpp_string(hash) << ",\n";
    out << "    },\n    {\n";
    for (const auto& [key, hashes] : pages) {
      out << "      {" << cpp_string(key) << ", {";
      for (const auto& hash : hashes) out << cpp_string(hash) << ", ";
      out << "}},\n";
    }
    out << "    },\n  };\n  return table;\n}\n\n}  // namespace quorvial::app\n";
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "embed_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
