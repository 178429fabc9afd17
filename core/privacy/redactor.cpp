/*
 * Masks identifiers in remittance data with tokens made of a kind's prefix and a running number,
 * and writes segments back out as text. A Redactor remembers each value it has masked, so a
 * repeated value of the same kind gets the same token wherever it turns up. Numbers are given in
 * order of first sight, which is why seed can walk a whole scope up front to fix them. The export
 * functions pass segments through redactSegment while masking is on and write the elements as read
 * while it is off.
 */
#include "core/privacy/redactor.hpp"

#include <stdexcept>

#include "core/text/unicode.hpp"

namespace quorvial::privacy {

using readers::Payment;
using readers::RemitClaim;
using readers::RemitFile;

TokenKind tokenKindFromName(std::string_view key) {
  for (const TokenKindInfo& info : tokenPrefixes)
    if (key == info.key) return info.kind;
  throw std::invalid_argument("Unknown identifier kind \"" + std::string(key) + "\".");
}

namespace {

// Splits at the first bar only, so later bars stay in the second part; without a bar the second
// part is empty. Both views point into the key and must not outlive it.
std::pair<std::string_view, std::string_view> splitAtBar(std::string_view key) {
  std::size_t bar = key.find('|');
  if (bar == std::string_view::npos) return {key, {}};
  return {key.substr(0, bar), key.substr(bar + 1)};
}

// decodeAt moves pos past one code point, so a multi-byte letter is not cut in half. Empty text
// stays empty.
std::string_view firstCodePoint(std::string_view text) {
  std::size_t pos = 0;
  if (!text.empty()) text::decodeAt(text, pos);
  return text.substr(0, pos);
}

// The last two characters, counted in whole code points.
std::string_view lastTwoCharacters(std::string_view text) {
  // The walk back also stops at the start, so text of one character comes back whole.
  std::size_t start = text.size();
  for (int n = 0; n < 2 && start > 0; ++n) {
    std::size_t begin = start;
    text::decodeBefore(text, start, begin);
    start = begin;
  }
  return text.substr(start);
}

bool isLineBreak(std::string_view terminator) {
  return terminator == "\n" || terminator == "\r\n" || terminator == "\r";
}

bool isOneOf(std::string_view value, std::initializer_list<const char*> options) {
  for (const char* option : options)
    if (value == option) return true;
  return false;
}

}  // namespace

// Gives the form under which spellings count as the same value: smith and SMITH share a key. The
// result refers to the shared buffer key_, so it holds only until the next call; whoever needs it
// longer must copy it.
const std::string& Redactor::keyOf(std::string_view trimmed) {
  bool ascii = true;
  for (char c : trimmed) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) {
    key_ = text::toUpper(trimmed);
    return key_;
  }
  // ASCII upper-cases the same by the full mapping and by letter.
  key_.assign(trimmed);
  for (char& c : key_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key_;
}

// Looks the value up under its kind and makes a new token only on first sight. With masking off,
// or for blank text, the value comes back as passed, its white space included.
std::string Redactor::token(TokenKind kind, std::string_view value) {
  std::string_view trimmed = text::trim(value);
  if (!enabled_ || trimmed.empty()) return std::string(value);
  const std::string& key = keyOf(trimmed);
  KindMap& m = map(kind);
  auto found = m.index.find(key);
  if (found != m.index.end()) return m.entries[found->second].second;
  // The prefix table is indexed by the enum value, so its rows must stand in the order of
  // TokenKind. The first token of a kind has number 1.
  std::string token = std::string(tokenPrefixes[static_cast<std::size_t>(kind)].prefix) + "-" +
                      std::to_string(m.entries.size() + 1);
  // The index must take the size before the entry is appended, as that size is the new entry's
  // position.
  m.index.emplace(key, m.entries.size());
  m.entries.emplace_back(key, token);
  if (kind == TokenKind::name) indexName(key, token);
  return token;
}

// Files a name's token under shorter keys, so that patientKeyDisplay can find it from less than
// the full name. SMITH|JOHN is filed under SMITH and under SMITH|J; a name without a first part
// only under SMITH.
void Redactor::indexName(const std::string& key, const std::string& token) {
  auto [last, first] = splitAtBar(key);
  firstByLast_.emplace(std::string(last), token);
  if (!first.empty())
    firstByLastInitial_.emplace(std::string(last) + "|" + std::string(firstCodePoint(first)),
                                token);
}

// The token stands for the whole person, so it goes into the last name and the first name comes
// back empty. Last and first are joined by a bar, the form splitAtBar takes apart again.
MaskedName Redactor::name(std::string_view last, std::string_view first) {
  if (!enabled_ || (last.empty() && first.empty())) return {std::string(last), std::string(first)};
  std::string combined(last);
  combined += '|';
  combined += first;
  return {token(TokenKind::name, combined), ""};
}

// A masked name has no first part and so shows as the bare token; an unmasked one shows as "Last,
// First".
std::string Redactor::displayName(std::string_view last, std::string_view first) {
  MaskedName masked = name(last, first);
  if (masked.last.empty()) return masked.first;
  if (masked.first.empty()) return masked.last;
  return masked.last + ", " + masked.first;
}

// Asks for every token once and drops the answers, only to fix the numbers. Later calls then give
// the same tokens in whatever order a view or export makes them. Changing the order of the steps
// here changes the numbers.
void Redactor::seed(const WorkspaceScope& scope) {
  if (!enabled_) return;
  for (const ScopedRemit& entry : scope.remits) {
    for (std::size_t p : entry.payments) {
      const Payment& payment = entry.file->payments[p];
      token(TokenKind::trace, payment.traceNumber);
      token(TokenKind::payer, payment.payer.id);
      token(TokenKind::org, payment.payee.name);
      // The NPI comes first, with the TIN in its place when there is none. The next line gives the
      // TIN a token as well, and merely finds the existing one if the TIN was used here.
      token(TokenKind::payee, payment.payee.npi.empty() ? payment.payee.tin : payment.payee.npi);
      if (!payment.payee.tin.empty()) token(TokenKind::payee, payment.payee.tin);
      for (const RemitClaim& claim : payment.claims) {
        token(TokenKind::pcn, claim.pcn);
        name(claim.patient.last, claim.patient.first);
        token(TokenKind::member, claim.patient.id);
        if (claim.insured()) {
          name(claim.insured()->last, claim.insured()->first);
          token(TokenKind::member, claim.insured()->id);
        }
        if (!claim.renderingNpi.empty()) token(TokenKind::clinician, claim.renderingNpi);
        token(TokenKind::icn, claim.payerClaimControl);
        for (const auto& line : claim.serviceLines) {
          if (!line.controlNumber.empty()) token(TokenKind::ctrl, line.controlNumber);
          if (!line.renderingNpi().empty()) token(TokenKind::clinician, line.renderingNpi());
        }
      }
    }
  }
  // Submissions come after the remits, so an identifier already seen in a payment keeps its number
  // and only new ones extend the count.
  for (const ScopedSubmission& entry : scope.subs) {
    for (std::size_t c : entry.claims) {
      const readers::SubmittedClaim& claim = entry.file->claims[c];
      token(TokenKind::pcn, claim.pcn);
      name(claim.patient.last, claim.patient.first);
      token(TokenKind::member, claim.patient.id);
      // Billing identifiers share the payee kind with the remit side, so the same NPI has one
      // token on both.
      if (!claim.billingNpi.empty()) token(TokenKind::payee, claim.billingNpi);
      if (!claim.billingTin.empty()) token(TokenKind::payee, claim.billingTin);
    }
  }
}

// Shows a patient key such as SMITH|J, either as "SMITH, J." or as the token of a name already
// known to match it. The key is looked up as it stands, without upper-casing, so it must already
// be in the form keyOf gives. Seeding first matters: otherwise SMITH|J gets a token of its own,
// apart from the one SMITH|JOHN gets later.
std::string Redactor::patientKeyDisplay(std::string_view key) {
  if (key.empty()) return "";
  auto [last, initial] = splitAtBar(key);
  if (!enabled_) {
    if (initial.empty()) return std::string(last);
    return std::string(last) + ", " + std::string(initial) + ".";
  }
  std::string lastName(last);
  if (initial.empty()) {
    auto found = firstByLast_.find(lastName);
    if (found != firstByLast_.end()) return found->second;
  } else if (firstCodePoint(initial).size() == initial.size()) {
    auto found = firstByLastInitial_.find(lastName + "|" + std::string(initial));
    if (found != firstByLastInitial_.end()) return found->second;
  } else {
    // An initial that upper-cases to several characters (ß → SS): walk.
    for (const auto& [entryKey, entryToken] : map(TokenKind::name).entries) {
      auto [entryLast, entryFirst] = splitAtBar(entryKey);
      if (entryLast == last && entryFirst.substr(0, initial.size()) == initial) return entryToken;
    }
  }
  // No known name fits, so the key itself is entered as a name and keeps its token from here on.
  return token(TokenKind::name, key);
}

// Works on a copy whose index 0 is the segment id, so index i is the element of that number. The
// id, and for some segments the qualifier in element 1, choose what is masked. Cleared elements
// keep their slot, so the ones after them do not shift.
std::vector<std::string> Redactor::redactSegment(const std::vector<std::string>& elements,
                                                 std::string_view component) {
  if (!enabled_) return elements;
  std::vector<std::string> out = elements;
  const std::string id = out.empty() ? "" : out[0];
  const std::string qualifier = out.size() > 1 ? out[1] : "";
  // Absent and empty elements stay as they are, so a mask does not suggest a value that was never
  // sent.
  auto present = [&](std::size_t i) { return i < out.size() && !out[i].empty(); };
  auto at = [&](std::size_t i) { return i < out.size() ? out[i] : std::string(); };
  auto replace = [&](std::size_t i, TokenKind kind) {
    if (present(i)) out[i] = token(kind, out[i]);
  };
  auto fixed = [&](std::size_t i, const char* text) {
    if (present(i)) out[i] = text;
  };
  auto empty = [&](std::size_t i) {
    if (i < out.size()) out[i].clear();
  };
  // Unlike the other helpers this one lengthens a short segment, since a name token must land in
  // element 3 even if that was missing.
  auto write = [&](std::size_t i, std::string text) {
    if (out.size() <= i) out.resize(i + 1);
    out[i] = std::move(text);
  };

  if (id == "CLP") {
    replace(1, TokenKind::pcn);
    replace(7, TokenKind::icn);
  } else if (id == "NM1") {
    // Patients, insureds and other subscribers are all people to mask.
    if (isOneOf(qualifier, {"QC", "IL", "74", "QD", "GB"})) {
      // Both parts are read before anything is written, because the token replaces the last name
      // and the first name is then cleared.
      std::string last = at(3), first = at(4);
      write(3, name(last, first).last);
      empty(4);
      empty(5);
      replace(9, TokenKind::member);
    } else if (qualifier == "82") {
      // The identifier is part of the key, so two clinicians of the same name get different
      // tokens. The key also differs from the bare identifier in element 9, so the two elements
      // carry different tokens.
      write(3, token(TokenKind::clinician, at(3) + "|" + at(4) + "|" + at(9)));
      empty(4);
      empty(5);
      replace(9, TokenKind::clinician);
    } else if (qualifier == "85") {
      replace(3, TokenKind::org);
      replace(9, TokenKind::payee);
    }
  } else if (id == "TRN") {
    replace(2, TokenKind::trace);
    replace(3, TokenKind::payer);
  } else if (id == "N1") {
    if (qualifier == "PE") {
      replace(2, TokenKind::org);
      replace(4, TokenKind::payee);
    } else if (qualifier == "PR") {
      replace(4, TokenKind::payer);
    }
  } else if (id == "PER") {
    // Only the even elements are replaced; the qualifiers between them stay readable.
    fixed(2, "REDACTED CONTACT");
    fixed(4, "REDACTED");
    fixed(6, "REDACTED");
    fixed(8, "REDACTED");
  } else if (id == "REF") {
    if (isOneOf(qualifier,
                {"1W", "EA", "1L", "SY", "6P", "28", "F8", "9F", "G1", "BB", "CE", "IG"}))
      replace(2, TokenKind::member);
    else if (qualifier == "6R")
      replace(2, TokenKind::ctrl);
    else if (qualifier == "TJ")
      replace(2, TokenKind::payee);
  } else if (id == "PLB") {
    replace(1, TokenKind::payee);
    // References sit in every second element from 3 on, with the amounts between them left alone.
    // In an element WO:12345 with ":" as component separator, WO: is kept and 12345 becomes an icn
    // token.
    for (std::size_t i = 3; i < out.size(); i += 2) {
      // An empty separator would be found at position 0 and make the whole element a reference.
      if (component.empty()) break;
      std::size_t sep = out[i].find(component);
      if (sep == std::string::npos) continue;
      std::string before = out[i].substr(0, sep);
      std::string reference = out[i].substr(sep + component.size());
      out[i] = before + std::string(component) + token(TokenKind::icn, reference);
    }
  } else if (id == "BPR") {
    fixed(7, "000000000");
    fixed(11, "000000000");
    fixed(13, "000000000");
    // The four X do not vary with the length of the value: 123456789 becomes XXXX89.
    for (std::size_t i : {9, 15})
      if (present(i)) out[i] = "XXXX" + std::string(lastTwoCharacters(out[i]));
    replace(10, TokenKind::payer);
  } else if (id == "DMG") {
    fixed(2, "REDACTED");
  } else if (id == "N3") {
    fixed(1, "REDACTED ADDRESS");
    empty(2);
  } else if (id == "N4") {
    // The replacements keep the form of a two-letter state and a five-digit code.
    fixed(1, "REDACTED");
    fixed(2, "XX");
    fixed(3, "00000");
  }
  return out;
}

// For a plb item the pcn field is masked as an icn, the kind redactSegment uses for PLB
// references, so the item and its raw segment show the same token.
std::string Redactor::itemPcn(const engine::WorkItem& item) {
  return token(item.type == engine::ItemType::plb ? TokenKind::icn : TokenKind::pcn, item.pcn);
}

// The reason of a plb item quotes the reference as "(ref ...)". Each such quote is replaced with
// the token itemPcn shows; the same characters elsewhere in the sentence are left as they are.
std::string Redactor::itemReason(const engine::WorkItem& item) {
  if (!enabled_ || item.type != engine::ItemType::plb || text::trim(item.pcn).empty())
    return item.reason;
  std::string quoted = "(ref " + item.pcn + ")";
  std::string masked = "(ref " + token(TokenKind::icn, item.pcn) + ")";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = item.reason.find(quoted, from)) != std::string::npos;) {
    out.append(item.reason, from, at - from);
    out += masked;
    // The search goes on behind the match in the original reason, so text put in by the masking is
    // not searched again.
    from = at + quoted.size();
  }
  out.append(item.reason, from, std::string::npos);
  return out;
}

namespace {

// A segment written back at the end of `text`. Each interchange of a file is
// written with its own separators; with masking off the elements go in as
// they were read, without a copy of their own.
void appendSegmentText(std::string& text, const RemitFile& file, Redactor& redactor,
                       std::size_t index) {
  const readers::Delimiters& delimiters = file.delimitersAt(static_cast<int>(index));
  const readers::Segment segment = file.segments[index];
  auto join = [&](const auto& elements) {
    bool first = true;
    for (std::string_view element : elements) {
      if (!first) text += delimiters.element;
      first = false;
      text += element;
    }
  };
  if (redactor.enabled())
    join(redactor.redactSegment(readers::elementTexts(segment), delimiters.component));
  else
    join(segment.elements);
  // Callers put a newline between segments themselves, so a terminator that is a line break is
  // dropped to avoid blank lines.
  if (!isLineBreak(delimiters.segment)) text += delimiters.segment;
}

std::string segmentText(const RemitFile& file, Redactor& redactor, std::size_t index) {
  std::string text;
  appendSegmentText(text, file, redactor, index);
  return text;
}

}  // namespace

// Both bounds are inclusive and optional, and are cut to the segments there are: a first of -3
// starts at 0, and a last past the end stops at the final segment. A last below first gives no
// lines. Each line keeps its index in the file, not in the range.
std::vector<SegmentLine> segmentLines(const RemitFile& file, Redactor& redactor,
                                      std::optional<int> first, std::optional<int> last) {
  std::vector<SegmentLine> lines;
  if (file.segments.empty()) return lines;
  long long from = first ? std::max(0, *first) : 0;
  long long to = static_cast<long long>(file.segments.size()) - 1;
  if (last && *last < to) to = *last;
  for (long long i = from; i <= to; ++i)
    lines.push_back(
        {static_cast<int>(i), segmentText(file, redactor, static_cast<std::size_t>(i))});
  return lines;
}

std::string rawSegmentText(const RemitFile& file, Redactor& redactor) {
  std::string text;
  for (std::size_t i = 0; i < file.segments.size(); ++i) {
    if (i > 0) text += '\n';
    appendSegmentText(text, file, redactor, i);
  }
  return text;
}

namespace {

// Writes the envelope and the chosen payments of one file, leaving out the others. With ten
// segments, payments at 2 to 4 and 5 to 7 and only the second chosen, segments 0, 1 and 5 to 9 are
// written.
void appendRawSegmentText(std::string& text, const ScopedRemit& scoped, Redactor& redactor) {
  const RemitFile& file = *scoped.file;
  // 0: envelope (outside every transaction), 1: a payment left out, 2: kept.
  std::vector<char> state(file.segments.size(), 0);
  auto mark = [&](const Payment& payment, char value) {
    // The range is cut to the file's segments, so a payment's bounds cannot index outside state.
    for (long long i = std::max(0, payment.segmentStart);
         i <= payment.segmentEnd && i < static_cast<long long>(state.size()); ++i)
      state[static_cast<std::size_t>(i)] = value;
  };
  // All payments are marked as left out before the chosen ones are marked as kept; the other way
  // round the choice would be overwritten.
  for (const Payment& payment : file.payments) mark(payment, 1);
  for (std::size_t p : scoped.payments) mark(file.payments[p], 2);
  // The first segment may itself be skipped, so the index cannot tell whether a newline is due.
  bool firstLine = true;
  for (std::size_t i = 0; i < file.segments.size(); ++i) {
    if (state[i] == 1) continue;
    if (!firstLine) text += '\n';
    firstLine = false;
    appendSegmentText(text, file, redactor, i);
  }
}

}  // namespace

std::string rawSegmentText(const ScopedRemit& scoped, Redactor& redactor) {
  std::string text;
  appendRawSegmentText(text, scoped, redactor);
  return text;
}

// Puts each file under a "###" heading with its name, a blank line between files. One redactor
// serves them all, so an identifier found in two files has the same token in both.
std::string rawX12Export(const WorkspaceScope& scope, Redactor& redactor) {
  std::string out;
  for (std::size_t i = 0; i < scope.remits.size(); ++i) {
    if (i > 0) out += "\n\n";
    out += "### ";
    out += scope.remits[i].file->name;
    out += '\n';
    appendRawSegmentText(out, scope.remits[i], redactor);
  }
  return out;
}

// The flag only picks the word in the name, so it must agree with the redactor that wrote the
// text.
std::string rawX12ExportName(bool masked, std::string_view utcDate) {
  return std::string("quorvial_raw_") + (masked ? "redacted" : "original") + "_" +
         std::string(utcDate) + ".txt";
}

}  // namespace quorvial::privacy
