#pragma once
// The kept segments of one X12 text, held as ranges into that text: a
// segment costs eight bytes however long it is, and nothing is copied out
// of the text until a reader wants a value. Where a segment's elements begin
// is found again each time the segment is looked at (a scan of a few dozen
// bytes); only segments too long or with too many elements for that keep
// their element starts in the list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace quorvial::readers {

#if defined(__SSE2__) || defined(__wasm_simd128__)
// Bit i set where the byte at p + i is c, for the sixteen bytes from p.
inline unsigned matchMask16(const char* p, char c) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
#else
  const v128_t bytes = wasm_v128_load(p);
  return static_cast<unsigned>(wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, wasm_i8x16_splat(c))));
#endif
}
#endif

// Bit i set where the byte at p + i is c, for the 64 bytes from p.
inline std::uint64_t matchMask64(const char* p, char c) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
  return static_cast<std::uint64_t>(matchMask16(p, c)) |
         static_cast<std::uint64_t>(matchMask16(p + 16, c)) << 16 |
         static_cast<std::uint64_t>(matchMask16(p + 32, c)) << 32 |
         static_cast<std::uint64_t>(matchMask16(p + 48, c)) << 48;
#else
  std::uint64_t mask = 0;
  for (unsigned i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(p[i] == c) << i;
  return mask;
#endif
}

// The set bits of `bits`: the instruction where the target has one, else
// the usual sum of bit fields (the library call costs more than the count).
inline unsigned bitCount(std::uint64_t bits) {
#if defined(__POPCNT__) || defined(__wasm__)
  return static_cast<unsigned>(__builtin_popcountll(bits));
#else
  bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((bits * 0x0101010101010101ULL) >> 56);
#endif
}

// How many bytes of `text` are c, 64 at a time.
inline std::size_t countByte(std::string_view text, char c) {
  std::size_t n = 0, at = 0;
#if defined(__SSE2__)
  // Sixteen byte counters, each taking one from every compare that matched
  // (a match is -1), summed before any can wrap.
  const __m128i needle = _mm_set1_epi8(c);
  while (at + 16 <= text.size()) {
    const std::size_t rounds = std::min<std::size_t>((text.size() - at) / 16, 255);
    __m128i counters = _mm_setzero_si128();
    for (std::size_t r = 0; r < rounds; ++r, at += 16)
      counters = _mm_sub_epi8(
          counters,
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at)),
                         needle));
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    n += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; at + 64 <= text.size(); at += 64) n += bitCount(matchMask64(text.data() + at, c));
  for (; at < text.size(); ++at) n += text[at] == c;
  return n;
}

class SegmentList;

// The elements of one segment, as they stand in the text: position 0 is the
// segment's id (upper-cased), position n its n-th element exactly as
// written (blanks kept, empty ones kept, trailing ones too).
class Elements {
 public:
  // Element separators a view holds itself: a segment with more, or longer
  // than 64 KiB, has its element ends kept by its list.
  static constexpr std::size_t kHeld = 32;

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    iterator() = default;
    iterator(const Elements* elements, std::size_t at) : elements_(elements), at_(at) {}
    std::string_view operator*() const { return (*elements_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const Elements* elements_ = nullptr;
    std::size_t at_ = 0;
  };

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view operator[](std::size_t position) const {
    if (position == 0) return id_;
    // An element runs from the end of the one before it, past the separator,
    // to its own end.
    const std::uint32_t before = kept_ ? kept_[position - 1] : held_[position - 1];
    const std::uint32_t end = kept_ ? kept_[position] : held_[position];
    return std::string_view(base_ + before + separator_, end - before - separator_);
  }
  std::string_view at(std::size_t position) const {
    if (position >= count_) throw std::out_of_range("segment element");
    return (*this)[position];
  }
  std::string_view front() const { return id_; }
  std::string_view back() const { return (*this)[count_ - 1]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, count_); }

 private:
  friend class SegmentList;
  std::string_view id_;
  // Where the ends below are counted from: the segment's start, or for a
  // segment whose ends the list keeps, the text's.
  const char* base_ = nullptr;
  const std::uint32_t* kept_ = nullptr;  // the list's ends of positions 0 on, or null
  std::uint32_t count_ = 0;
  std::uint32_t separator_ = 0;  // bytes of the element separator
  // Where each position ends (position 0, the id, at the first separator;
  // the last at the segment's end), from the segment's start; only the
  // first count_ are ever read, and those are written first, so the array
  // is left uninitialised: a view is built for every segment a reader looks
  // at.
  std::uint16_t held_[kHeld + 1];
};

// One kept segment, a view into its list: valid while the list lives.
struct Segment {
  int index = 0;        // position among the kept segments of the file
  std::string_view id;  // 2 or 3 characters A-Z or 0-9
  Elements elements;
  std::string_view raw;  // as cut: leading white space and trailing line ends removed
};

// The elements of a segment as owned texts, for callers that change them.
std::vector<std::string> elementTexts(const Segment& segment);

// A run of consecutive segments of a list (one transaction set, say).
class SegmentRange;

class SegmentList {
 public:
  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Segment;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Segment;

    iterator() = default;
    iterator(const SegmentList* list, std::size_t at) : list_(list), at_(at) {}
    Segment operator*() const { return (*list_)[at_]; }
    Segment operator[](difference_type n) const { return (*list_)[at_ + n]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    iterator& operator--() {
      --at_;
      return *this;
    }
    iterator& operator+=(difference_type n) {
      at_ += n;
      return *this;
    }
    iterator operator+(difference_type n) const { return iterator(list_, at_ + n); }
    difference_type operator-(const iterator& other) const {
      return static_cast<difference_type>(at_) - static_cast<difference_type>(other.at_);
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }
    auto operator<=>(const iterator& other) const { return at_ <=> other.at_; }

   private:
    const SegmentList* list_ = nullptr;
    std::size_t at_ = 0;
  };

  SegmentList() = default;
  // Segments of `text`, which the caller keeps alive as long as the list.
  explicit SegmentList(std::string_view text) : text_(text) {}
  // Segments of a text the list itself keeps alive (and shares with copies).
  explicit SegmentList(std::shared_ptr<const std::string> text)
      : owner_(std::move(text)), text_(*owner_) {}

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  [[gnu::always_inline]] Segment operator[](std::size_t index) const;
  Segment front() const { return (*this)[0]; }
  Segment back() const { return (*this)[size() - 1]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }
  // Just the id of the segment at `index`, without building its view.
  std::string_view idAt(std::size_t index) const {
    const Entry& e = entries_[index];
    if (!(e.meta & kKept))
      return std::string_view(text_.data() + e.rawStart, e.meta & kThree ? 3 : 2);
    return keptId(kept_.data() + (e.meta & ~kKept));
  }
  SegmentRange range(std::size_t first, std::size_t count) const;

  std::string_view text() const { return text_; }
  const std::shared_ptr<const std::string>& owner() const { return owner_; }

  // Building, for the splitter: a segment with its id and its raw range,
  // whose elements are separated by `separator`.
  void reserve(std::size_t segments) { entries_.reserve(segments); }
  void add(std::string_view id, std::size_t rawStart, std::size_t rawLength,
           std::string_view separator) {
    // A segment no longer than a view's room cannot have more separators.
    const std::size_t separators = rawLength <= Elements::kHeld
                                       ? 0
                                       : occurrences(text_.substr(rawStart, rawLength), separator);
    add(id, rawStart, rawLength, separator, separators);
  }
  // The same for a splitter that counted the segment's separators itself.
  void add(std::string_view id, std::size_t rawStart, std::size_t rawLength,
           std::string_view separator, std::size_t separators) {
    Entry e;
    e.rawStart = static_cast<std::uint32_t>(rawStart);
    const std::uint32_t separatorAt = separatorIndex(separator);
    const bool keepStarts = separators > Elements::kHeld || rawLength > kMaxPlainLength;
    // The id is read back from the text where it stands there as it is
    // (upper case); one written otherwise is kept here.
    const bool idAsWritten = text_.compare(rawStart, id.size(), id) == 0;
    if (!keepStarts && idAsWritten && separatorAt <= kMaxPlainSeparator) {
      e.meta = static_cast<std::uint32_t>(rawLength) | separatorAt << kSeparatorShift |
               (id.size() == 3 ? kThree : 0);
      entries_.push_back(e);
      return;
    }
    if (kept_.size() >= kKept) throw std::length_error("too many segments kept whole");
    e.meta = kKept | static_cast<std::uint32_t>(kept_.size());
    // The raw length, the id (three bytes and its length), the separator's
    // index, then the element count, the separator's length and where each
    // element ends (its separator, the last the segment's end), or 0 where
    // those are found again like a plain segment's.
    kept_.push_back(static_cast<std::uint32_t>(rawLength));
    std::uint32_t idBytes = static_cast<std::uint32_t>(id.size()) << 24;
    std::memcpy(&idBytes, id.data(), std::min<std::size_t>(id.size(), 3));
    kept_.push_back(idBytes);
    kept_.push_back(separatorAt);
    if (!keepStarts) {
      kept_.push_back(0);
    } else {
      kept_.push_back(static_cast<std::uint32_t>(separators + 1));
      kept_.push_back(static_cast<std::uint32_t>(separator.size()));
      const std::string_view raw = text_.substr(rawStart, rawLength);
      for (std::size_t at = raw.find(separator); at != std::string_view::npos;
           at = raw.find(separator, at + separator.size()))
        kept_.push_back(static_cast<std::uint32_t>(rawStart + at));
      kept_.push_back(static_cast<std::uint32_t>(rawStart + rawLength));
    }
    entries_.push_back(e);
  }
  // The slot of an element separator, for `addPlain`.
  std::uint32_t separatorSlot(std::string_view separator) { return separatorIndex(separator); }
  // The same as `add` for a segment whose id of `idLength` bytes stands at its
  // start in the text exactly as the id reads (upper case), written with the
  // separator in `slot`: the shape of nearly every segment, kept without
  // looking at the text again.
  [[gnu::always_inline]] void addPlain(std::size_t rawStart, std::size_t rawLength,
                                       std::size_t idLength, std::uint32_t slot,
                                       std::size_t separators) {
    if (separators > Elements::kHeld || rawLength > kMaxPlainLength || slot > kMaxPlainSeparator) {
      add(text_.substr(rawStart, idLength), rawStart, rawLength, separators_[slot], separators);
      return;
    }
    entries_.push_back(Entry{static_cast<std::uint32_t>(rawStart),
                             static_cast<std::uint32_t>(rawLength) | slot << kSeparatorShift |
                                 (idLength == 3 ? kThree : 0)});
  }
  // Non-overlapping occurrences of `needle` in `text` (to size lists once).
  static std::size_t occurrences(std::string_view text, std::string_view needle) {
    if (needle.size() == 1) return countByte(text, needle[0]);
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + needle.size()))
      ++n;
    return n;
  }
  // The bytes the list holds besides its text.
  std::size_t heldBytes() const {
    return entries_.capacity() * sizeof(Entry) + kept_.capacity() * sizeof(std::uint32_t);
  }
  // The largest text whose offsets the list can hold.
  static constexpr std::size_t maxTextSize = 0xFFFFFFFFu;

 private:
  // A plain segment: its raw length (up to kMaxPlainLength), its element
  // separator's index, whether its id has three characters, and its id in
  // the text at its start. Any other is kept: meta is kKept and where its
  // record begins in kept_.
  struct Entry {
    std::uint32_t rawStart = 0;
    std::uint32_t meta = 0;
  };
  static_assert(sizeof(Entry) == 8);
  static constexpr std::uint32_t kMaxPlainLength = 0xFFFF;
  static constexpr unsigned kSeparatorShift = 16;
  static constexpr std::uint32_t kMaxPlainSeparator = (1u << 14) - 1;
  static constexpr std::uint32_t kThree = 1u << 30;
  static constexpr std::uint32_t kKept = 1u << 31;

  static std::string_view keptId(const std::uint32_t* record) {
    return std::string_view(reinterpret_cast<const char*>(record + 1), record[1] >> 24);
  }

  std::uint32_t separatorIndex(std::string_view separator) {
    // Most files use one element separator, a few one per interchange.
    if (!separators_.empty() && separators_.back() == separator)
      return static_cast<std::uint32_t>(separators_.size() - 1);
    for (std::size_t i = 0; i < separators_.size(); ++i)
      if (separators_[i] == separator) return static_cast<std::uint32_t>(i);
    separators_.emplace_back(separator);
    return static_cast<std::uint32_t>(separators_.size() - 1);
  }

  std::shared_ptr<const std::string> owner_;
  std::string_view text_;
  std::vector<Entry> entries_;
  std::vector<std::string> separators_;  // the element separators met
  std::vector<std::uint32_t> kept_;      // the records of the segments kept whole
};

class SegmentRange {
 public:
  SegmentRange() = default;
  SegmentRange(const SegmentList& list) : list_(&list), first_(0), count_(list.size()) {}
  SegmentRange(const SegmentList& list, std::size_t first, std::size_t count)
      : list_(&list), first_(first), count_(count) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Segment operator[](std::size_t i) const { return (*list_)[first_ + i]; }
  Segment front() const { return (*this)[0]; }
  Segment back() const { return (*this)[count_ - 1]; }
  std::string_view idAt(std::size_t i) const { return list_->idAt(first_ + i); }
  SegmentList::iterator begin() const { return SegmentList::iterator(list_, first_); }
  SegmentList::iterator end() const { return SegmentList::iterator(list_, first_ + count_); }

 private:
  const SegmentList* list_ = nullptr;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

inline SegmentRange SegmentList::range(std::size_t first, std::size_t count) const {
  return SegmentRange(*this, first, count);
}

// Inlined where it is called: a reader builds a view for nearly every
// segment it walks, and the call itself would cost a good part of the build.
[[gnu::always_inline]] inline Segment SegmentList::operator[](std::size_t index) const {
  const Entry& e = entries_[index];
  Segment s;
  s.index = static_cast<int>(index);
  std::uint32_t rawLength, separatorAt;
  const std::uint32_t* ends = nullptr;
  if (!(e.meta & kKept)) {
    rawLength = e.meta & kMaxPlainLength;
    separatorAt = (e.meta >> kSeparatorShift) & kMaxPlainSeparator;
    s.id = std::string_view(text_.data() + e.rawStart, e.meta & kThree ? 3 : 2);
  } else {
    const std::uint32_t* record = kept_.data() + (e.meta & ~kKept);
    rawLength = record[0];
    s.id = keptId(record);
    separatorAt = record[2];
    if (record[3] != 0) ends = record + 3;
  }
  const char* raw = text_.data() + e.rawStart;
  s.raw = std::string_view(raw, rawLength);
  Elements& el = s.elements;
  el.id_ = s.id;
  if (ends) {
    el.base_ = text_.data();
    el.count_ = ends[0];
    el.separator_ = ends[1];
    el.kept_ = ends + 2;
    return s;
  }
  el.base_ = raw;
  const std::string& separator = separators_[separatorAt];
  el.separator_ = static_cast<std::uint32_t>(separator.size());
  std::uint32_t n = 0;
  const std::size_t length = rawLength;
  if (separator.size() == 1) {
    const char c = separator[0];
    std::size_t at = 0;
#if defined(__SSE2__) || defined(__wasm_simd128__)
    // A segment of up to 64 bytes with 64 bytes of the text from its start
    // (nearly every one): one mask for the whole segment, the bits past its
    // end dropped.
    if (length <= 64 && raw + 64 <= text_.data() + text_.size()) {
      std::uint64_t mask = matchMask64(raw, c);
      if (length < 64) mask &= (std::uint64_t{1} << length) - 1;
      for (; mask != 0; mask &= mask - 1)
        el.held_[n++] = static_cast<std::uint16_t>(__builtin_ctzll(mask));
      el.held_[n] = static_cast<std::uint16_t>(length);
      el.count_ = n + 1;
      return s;
    }
    // Sixteen bytes compared at once, each match taken from the bit mask.
    for (; at + 16 <= length; at += 16) {
      for (unsigned mask = matchMask16(raw + at, c); mask != 0; mask &= mask - 1)
        el.held_[n++] = static_cast<std::uint16_t>(at + static_cast<unsigned>(__builtin_ctz(mask)));
    }
    // The rest in one more compare when sixteen bytes of the text stand
    // there, the bits past the segment's end dropped.
    if (at < length && raw + at + 16 <= text_.data() + text_.size()) {
      for (unsigned mask = matchMask16(raw + at, c) & ((1u << (length - at)) - 1); mask != 0;
           mask &= mask - 1)
        el.held_[n++] = static_cast<std::uint16_t>(at + static_cast<unsigned>(__builtin_ctz(mask)));
      at = length;
    }
#endif
    for (; at < length; ++at)
      if (raw[at] == c) el.held_[n++] = static_cast<std::uint16_t>(at);
  } else {
    for (std::size_t at = s.raw.find(separator); at != std::string_view::npos;
         at = s.raw.find(separator, at + separator.size()))
      el.held_[n++] = static_cast<std::uint16_t>(at);
  }
  el.held_[n] = static_cast<std::uint16_t>(length);
  el.count_ = n + 1;
  return s;
}

inline std::vector<std::string> elementTexts(const Segment& segment) {
  std::vector<std::string> out;
  out.reserve(segment.elements.size());
  for (std::string_view element : segment.elements) out.emplace_back(element);
  return out;
}

}  // namespace quorvial::readers
