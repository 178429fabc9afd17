#pragma once
// Small value types for the fields of the remittance records, which a large
// file holds millions of: codes, qualifiers, dates, units and ids are a few
// characters each, so they are kept inside the record instead of on the heap.
//
// ShortText  a text of up to 16 bytes held inline in 16 bytes; a longer one
//            falls back to one heap block it owns.
// ShortCode  the same in 8 bytes, up to 8 inline: qualifiers, codes, units.
// CodeList   a short list of short texts (modifiers, remark codes) packed
//            into one ShortText.
// InlineList a vector whose first N elements live inside it.
// RareCodeList a CodeList in one pointer, for lists most records leave empty.
// SharedText a text many records hold the same of (a file's name, a payer),
//            one counted heap block shared by its holders.
// DateText   a date as read ("YYYY-MM-DD") in one pointer to a text shared
//            by the process, no allocation.
// KeptText   a text read from a file's kept text, as a view of it in eight
//            bytes (or, when copied or built by hand, inline or on the heap).
// RareValue  an optional value most records never carry, kept in a heap
//            block of its own when present: eight bytes when absent.
//
// Each reads like the standard type it replaces (std::string,
// std::vector<std::string>, std::vector<T>) for what callers do with a field:
// comparison, std::string_view conversion, emptiness, iteration.
#include <atomic>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvial::readers {

// A text of up to Bytes bytes held inline in Bytes bytes. The last byte
// tells the forms apart, since a byte of 0xC0 or more never ends valid UTF-8
// (it opens a sequence, or is no UTF-8 at all):
//   below 0xC0       the text fills all Bytes bytes and this is its last;
//   0xC0 + n         the text is the n bytes from the first (n < Bytes);
//   0xFF             the first bytes are the pointer to a heap block holding
//                    the length and the text.
// So a twelve-character code or a sixteen-character id costs no allocation;
// a text of Bytes bytes that ends in such a byte goes to the heap like a
// longer one.
template <std::size_t Bytes>
class BasicShortText {
  static_assert(Bytes >= sizeof(void*) && Bytes < 0x3F);
  static_assert(std::endian::native == std::endian::little);
  static constexpr unsigned char kShort = 0xC0;  // plus the length of a shorter text
  static constexpr unsigned char kHeap = 0xFF;

 public:
  static constexpr std::size_t kInline = Bytes;

  BasicShortText() noexcept { bytes_[Bytes - 1] = kShort; }
  BasicShortText(std::string_view text) { assign(text); }
  BasicShortText(const char* text) { assign(std::string_view(text)); }
  BasicShortText(const std::string& text) { assign(std::string_view(text)); }
  BasicShortText(const BasicShortText& other) { assign(other.view()); }
  template <std::size_t Other>
  requires(Other != Bytes) BasicShortText(const BasicShortText<Other>& other) {
    assign(other.view());
  }
  BasicShortText(BasicShortText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[Bytes - 1] = kShort;
  }
  BasicShortText& operator=(const BasicShortText& other) {
    if (this != &other) {
      BasicShortText copy(other);
      swap(copy);
    }
    return *this;
  }
  BasicShortText& operator=(BasicShortText&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.bytes_[Bytes - 1] = kShort;
    }
    return *this;
  }
  ~BasicShortText() { release(); }

  void swap(BasicShortText& other) noexcept {
    unsigned char held[sizeof bytes_];
    std::memcpy(held, bytes_, sizeof bytes_);
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memcpy(other.bytes_, held, sizeof bytes_);
  }

  std::size_t size() const noexcept {
    const unsigned char tag = bytes_[Bytes - 1];
    return tag < kShort ? Bytes : tag == kHeap ? heapSize() : tag - kShort;
  }
  std::size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  const char* data() const noexcept {
    return onHeap() ? heapBlock() + sizeof(std::uint32_t) : reinterpret_cast<const char*>(bytes_);
  }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }
  char operator[](std::size_t i) const noexcept { return data()[i]; }
  char front() const noexcept { return data()[0]; }
  char back() const noexcept { return data()[size() - 1]; }
  void clear() noexcept {
    release();
    bytes_[Bytes - 1] = kShort;
  }

  std::string_view view() const noexcept { return std::string_view(data(), size()); }
  // Views, as string_view gives them: valid while this text is unchanged.
  static constexpr std::size_t npos = std::string_view::npos;
  std::string_view substr(std::size_t at, std::size_t n = npos) const {
    return view().substr(at, n);
  }
  std::size_t find(std::string_view s, std::size_t at = 0) const noexcept {
    return view().find(s, at);
  }
  std::size_t find(char c, std::size_t at = 0) const noexcept { return view().find(c, at); }
  std::size_t rfind(char c, std::size_t at = npos) const noexcept { return view().rfind(c, at); }
  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }
  std::string str() const { return std::string(data(), size()); }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return str(); }

  // One overload per kind of text, so that no comparison needs two
  // conversions to choose from.
  friend bool operator==(const BasicShortText& a, const BasicShortText& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const BasicShortText& a, std::string_view b) noexcept {
    return a.view() == b;
  }
  friend bool operator==(const BasicShortText& a, const std::string& b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend bool operator==(const BasicShortText& a, const char* b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const BasicShortText& a,
                                          const BasicShortText& b) noexcept {
    return order(a.view(), b.view());
  }
  friend std::strong_ordering operator<=>(const BasicShortText& a, std::string_view b) noexcept {
    return order(a.view(), b);
  }
  friend std::strong_ordering operator<=>(const BasicShortText& a, const std::string& b) noexcept {
    return order(a.view(), b);
  }
  friend std::strong_ordering operator<=>(const BasicShortText& a, const char* b) noexcept {
    return order(a.view(), b);
  }
  friend std::ostream& operator<<(std::ostream& out, const BasicShortText& t) {
    return out << t.view();
  }

  static std::strong_ordering order(std::string_view a, std::string_view b) noexcept {
    int c = a.compare(b);
    return c < 0   ? std::strong_ordering::less
           : c > 0 ? std::strong_ordering::greater
                   : std::strong_ordering::equal;
  }

 private:
  bool onHeap() const noexcept { return bytes_[Bytes - 1] == kHeap; }
  // Where the pointer fills all Bytes bytes (eight, on a 64-bit target), its
  // top byte, always zero for a user-space address, carries the tag.
  static constexpr bool kTagInPointer = sizeof(std::uintptr_t) == Bytes;
  static constexpr unsigned kTopShift = 8 * (sizeof(std::uintptr_t) - 1);
  char* heapBlock() const noexcept {
    std::uintptr_t p;
    std::memcpy(&p, bytes_, sizeof p);
    if constexpr (kTagInPointer) p &= ~(std::uintptr_t{0xFF} << kTopShift);
    return reinterpret_cast<char*>(p);
  }
  std::size_t heapSize() const noexcept {
    std::uint32_t n;
    std::memcpy(&n, heapBlock(), sizeof n);
    return n;
  }
  // The first n (below Bytes) bytes of `from` into the inline bytes: two
  // copies of a fixed width that may overlap, not a library call of any
  // width (a record's codes are copied by the hundred thousand).
  void copyInline(const char* from, std::size_t n) noexcept {
    if (Bytes > 16 && n > 16) {
      std::memcpy(bytes_, from, n);
    } else if (n >= 8) {
      std::memcpy(bytes_, from, 8);
      std::memcpy(bytes_ + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(bytes_, from, 4);
      std::memcpy(bytes_ + n - 4, from + n - 4, 4);
    } else if (n >= 2) {
      std::memcpy(bytes_, from, 2);
      std::memcpy(bytes_ + n - 2, from + n - 2, 2);
    } else if (n == 1) {
      bytes_[0] = static_cast<unsigned char>(from[0]);
    }
  }
  void assign(std::string_view text) {
    const std::size_t n = text.size();
    if (n < Bytes) {
      copyInline(text.data(), n);
      bytes_[Bytes - 1] = static_cast<unsigned char>(kShort + n);
      return;
    }
    if (n == Bytes && static_cast<unsigned char>(text[n - 1]) < kShort) {
      std::memcpy(bytes_, text.data(), n);
      return;
    }
    assignBlock(text);
  }
  // A text too long to stand inline, in a heap block of its own; apart from
  // `assign`, so that the short road stays small enough to be inlined.
  [[gnu::noinline]] void assignBlock(std::string_view text) {
    const std::size_t n = text.size();
    if (n > 0xFFFFFFFFu - sizeof(std::uint32_t)) throw std::length_error("text too long");
    char* block = new char[sizeof(std::uint32_t) + n];
    std::uint32_t length = static_cast<std::uint32_t>(n);
    std::memcpy(block, &length, sizeof length);
    std::memcpy(block + sizeof length, text.data(), n);
    std::uintptr_t p = reinterpret_cast<std::uintptr_t>(block);
    if constexpr (kTagInPointer) {
      if (p >> kTopShift) {
        delete[] block;
        throw std::bad_alloc();
      }
    }
    std::memcpy(bytes_, &p, sizeof p);
    bytes_[Bytes - 1] = kHeap;
  }
  void release() noexcept {
    if (onHeap()) delete[] heapBlock();
  }

  alignas(sizeof(void*)) unsigned char bytes_[Bytes];
};

using ShortText = BasicShortText<16>;
using ShortCode = BasicShortText<8>;

static_assert(sizeof(ShortText) == 16);
static_assert(sizeof(ShortCode) == 8);

// A text that many records hold the same of: the file a claim was read
// from, the payer a transaction names. The text is one heap block with a
// count of its holders, so giving it to another record copies a pointer,
// not the text. An empty text holds no block. Reads like std::string for
// what callers do with these fields: compare, view, test for emptiness.
class SharedText {
 public:
  SharedText() noexcept = default;
  SharedText(std::string_view text) : block_(make(text)) {}
  SharedText(const char* text) : SharedText(std::string_view(text)) {}
  SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
  SharedText(const SharedText& other) noexcept : block_(other.block_) { hold(); }
  SharedText(SharedText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedText& operator=(const SharedText& other) noexcept {
    SharedText copy(other);
    std::swap(block_, copy.block_);
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    SharedText taken(std::move(other));
    std::swap(block_, taken.block_);
    return *this;
  }
  ~SharedText() { release(); }

  std::size_t size() const noexcept { return block_ ? block_->size : 0; }
  bool empty() const noexcept { return block_ == nullptr; }
  const char* data() const noexcept { return block_ ? block_->text() : ""; }
  std::string_view view() const noexcept { return std::string_view(data(), size()); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return str(); }

  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return a.block_ == b.block_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend bool operator==(const SharedText& a, const char* b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) noexcept {
    return ShortText::order(a.view(), b);
  }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& t) {
    return out << t.view();
  }

 private:
  struct Block {
    std::atomic<std::uint32_t> holders;
    std::uint32_t size;
    const char* text() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  };

  static Block* make(std::string_view text) {
    if (text.empty()) return nullptr;
    void* memory = ::operator new(sizeof(Block) + text.size());
    Block* block = new (memory) Block{{1}, static_cast<std::uint32_t>(text.size())};
    std::memcpy(static_cast<char*>(memory) + sizeof(Block), text.data(), text.size());
    return block;
  }
  void hold() noexcept {
    if (block_) block_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (block_ && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      block_->~Block();
      ::operator delete(block_);
    }
  }

  Block* block_ = nullptr;
};

// A ShortText and a ShortCode compare by their texts.
template <std::size_t A, std::size_t B>
requires(A != B) bool operator==(const BasicShortText<A>& a, const BasicShortText<B>& b) noexcept {
  return a.view() == b.view();
}
template <std::size_t A, std::size_t B>
requires(A != B) std::strong_ordering operator<=>(const BasicShortText<A>& a,
                                                  const BasicShortText<B>& b) noexcept {
  return BasicShortText<A>::order(a.view(), b.view());
}

template <std::size_t N>
std::string operator+(const std::string& a, const BasicShortText<N>& b) {
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a).append(b.view());
  return out;
}
template <std::size_t N>
std::string operator+(std::string&& a, const BasicShortText<N>& b) {
  a.append(b.view());
  return std::move(a);
}
template <std::size_t N>
std::string operator+(const char* a, const BasicShortText<N>& b) {
  return std::string(a) + b;
}
template <std::size_t N>
std::string operator+(char a, const BasicShortText<N>& b) {
  return std::string(1, a) + b;
}
template <std::size_t N>
std::string operator+(const BasicShortText<N>& a, const std::string& b) {
  std::string out = a.str();
  out += b;
  return out;
}
template <std::size_t N>
std::string operator+(const BasicShortText<N>& a, const char* b) {
  std::string out = a.str();
  out += b;
  return out;
}
template <std::size_t N>
std::string operator+(const BasicShortText<N>& a, char b) {
  std::string out = a.str();
  out += b;
  return out;
}
template <std::size_t A, std::size_t B>
std::string operator+(const BasicShortText<A>& a, const BasicShortText<B>& b) {
  std::string out = a.str();
  out.append(b.view());
  return out;
}

void to_json(nlohmann::json& j, const ShortText& t);
void from_json(const nlohmann::json& j, ShortText& t);
void to_json(nlohmann::json& j, const ShortCode& t);
void from_json(const nlohmann::json& j, ShortCode& t);

// A list of short texts packed into one text, each item as its length
// (seven bits a byte, low bits first) and then its bytes: in a ShortText
// (CodeList), four modifiers or a few remark codes take no heap at all; in a
// RareText (RareCodeList, for lists most records leave empty) the list is one
// pointer.
template <class Packed>
class BasicCodeList {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    iterator() = default;
    iterator(const char* at, const char* end) : at_(at), end_(end) { read(); }
    std::string_view operator*() const { return item_; }
    iterator& operator++() {
      at_ = item_.data() + item_.size();
      read();
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    void read() {
      if (at_ == end_) return;
      const char* p = at_;
      std::size_t n = 0;
      int shift = 0;
      while (true) {
        unsigned char b = static_cast<unsigned char>(*p++);
        n |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
        shift += 7;
      }
      item_ = std::string_view(p, n);
    }
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    std::string_view item_;
  };

  BasicCodeList() = default;
  BasicCodeList(std::initializer_list<std::string_view> items) {
    for (std::string_view item : items) push_back(item);
  }
  BasicCodeList(const std::vector<std::string>& items) {
    for (const std::string& item : items) push_back(item);
  }
  // Between the two kinds: a ShortText list becomes a rare one only when
  // asked, a rare one a ShortText list wherever one is wanted.
  template <class Other>
  requires(!std::is_same_v<Other, Packed>) explicit BasicCodeList(const BasicCodeList<Other>& other)
      : packed_(other.packed()) {}
  template <class Other>
  requires(!std::is_same_v<Other, Packed>) BasicCodeList& operator=(
      const BasicCodeList<Other>& other) {
    packed_ = Packed(other.packed());
    return *this;
  }
  template <class Other>
  requires(!std::is_same_v<Other, Packed> && std::is_same_v<Other, ShortText>)
  operator BasicCodeList<Other>() const {
    return BasicCodeList<Other>(*this);
  }
  // The packed text, for the conversions.
  std::string_view packed() const { return packed_.view(); }

  iterator begin() const { return iterator(packed_.begin(), packed_.end()); }
  iterator end() const { return iterator(packed_.end(), packed_.end()); }
  bool empty() const { return packed_.empty(); }
  std::size_t size() const {
    std::size_t n = 0;
    for (iterator i = begin(); i != end(); ++i) ++n;
    return n;
  }
  std::string_view operator[](std::size_t position) const {
    iterator i = begin();
    while (position-- > 0) ++i;
    return *i;
  }
  std::string_view front() const { return *begin(); }
  std::string_view back() const {
    std::string_view last;
    for (std::string_view item : *this) last = item;
    return last;
  }
  void push_back(std::string_view item) {
    char length[10];
    std::size_t used = 0;
    std::size_t n = item.size();
    do {
      unsigned char b = n & 0x7F;
      n >>= 7;
      length[used++] = static_cast<char>(n ? b | 0x80 : b);
    } while (n);
    std::string packed;
    packed.reserve(packed_.size() + used + item.size());
    packed.append(packed_.view()).append(length, used).append(item);
    packed_ = Packed(packed);
  }
  void emplace_back(std::string_view item) { push_back(item); }
  void clear() { packed_.clear(); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (std::string_view item : *this) out.emplace_back(item);
    return out;
  }
  // For the writers that take lists of texts; a copy.
  operator std::vector<std::string>() const { return texts(); }

  friend bool operator==(const BasicCodeList& a, const BasicCodeList& b) {
    return a.packed_ == b.packed_.view();
  }
  friend bool operator==(const BasicCodeList& a, const std::vector<std::string>& b) {
    std::size_t i = 0;
    for (std::string_view item : a)
      if (i >= b.size() || b[i++] != item) return false;
    return i == b.size();
  }

 private:
  Packed packed_;
};

using CodeList = BasicCodeList<ShortText>;
static_assert(sizeof(CodeList) == 16);

void to_json(nlohmann::json& j, const CodeList& list);
void from_json(const nlohmann::json& j, CodeList& list);

// Three short texts kept together in twelve bytes (an adjustment's group,
// reason code and quantity): inline while their lengths add up to ten bytes
// or less, else one heap block holding all three. Inline, bytes 0 to 9 hold
// the texts one after the other, byte 10 the first two lengths (a nibble
// each) and byte 11 the third; byte 11 of 0xFF marks the block, whose
// address fills the first bytes and which holds the three lengths (four
// bytes each) and then the texts.
class CodeTriple {
 public:
  CodeTriple() noexcept { clearInline(); }
  CodeTriple(std::string_view a, std::string_view b, std::string_view c) { assign(a, b, c); }
  CodeTriple(const CodeTriple& other) { assign(other.get(0), other.get(1), other.get(2)); }
  CodeTriple(CodeTriple&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.clearInline();
  }
  CodeTriple& operator=(const CodeTriple& other) {
    if (this != &other) {
      CodeTriple copy(other);
      swap(copy);
    }
    return *this;
  }
  CodeTriple& operator=(CodeTriple&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.clearInline();
    }
    return *this;
  }
  ~CodeTriple() { release(); }

  void swap(CodeTriple& other) noexcept {
    unsigned char held[sizeof bytes_];
    std::memcpy(held, bytes_, sizeof bytes_);
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memcpy(other.bytes_, held, sizeof bytes_);
  }

  // Text i (0, 1 or 2): valid while this triple is unchanged.
  std::string_view get(int i) const noexcept {
    if (bytes_[kThird] == kHeap) {
      const char* block = heapBlock();
      std::uint32_t n[3];
      std::memcpy(n, block, sizeof n);
      std::size_t at = sizeof n;
      for (int k = 0; k < i; ++k) at += n[k];
      return std::string_view(block + at, n[i]);
    }
    const std::size_t first = bytes_[kFirstTwo] & 0x0F;
    const std::size_t second = bytes_[kFirstTwo] >> 4;
    const char* text = reinterpret_cast<const char*>(bytes_);
    if (i == 0) return std::string_view(text, first);
    if (i == 1) return std::string_view(text + first, second);
    return std::string_view(text + first + second, bytes_[kThird]);
  }
  // The same triple with text i replaced.
  void set(int i, std::string_view text) {
    std::string_view parts[3] = {get(0), get(1), get(2)};
    parts[i] = text;
    CodeTriple changed(parts[0], parts[1], parts[2]);
    swap(changed);
  }

 private:
  static constexpr std::size_t kText = 10;
  static constexpr std::size_t kFirstTwo = 10;
  static constexpr std::size_t kThird = 11;
  static constexpr unsigned char kHeap = 0xFF;

  void clearInline() noexcept {
    bytes_[kFirstTwo] = 0;
    bytes_[kThird] = 0;
  }
  char* heapBlock() const noexcept {
    char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  void assign(std::string_view a, std::string_view b, std::string_view c) {
    if (a.size() + b.size() + c.size() <= kText) {
      put(bytes_, a);
      put(bytes_ + a.size(), b);
      put(bytes_ + a.size() + b.size(), c);
      bytes_[kFirstTwo] = static_cast<unsigned char>(a.size() | b.size() << 4);
      bytes_[kThird] = static_cast<unsigned char>(c.size());
      return;
    }
    assignBlock(a, b, c);
  }
  // Texts too long to stand inline; apart from `assign`, so that the short
  // road stays small enough to be inlined.
  [[gnu::noinline]] void assignBlock(std::string_view a, std::string_view b, std::string_view c) {
    constexpr std::size_t kLimit = 0xFFFFFFFFu;
    if (a.size() > kLimit / 4 || b.size() > kLimit / 4 || c.size() > kLimit / 4)
      throw std::length_error("text too long");
    const std::uint32_t n[3] = {static_cast<std::uint32_t>(a.size()),
                                static_cast<std::uint32_t>(b.size()),
                                static_cast<std::uint32_t>(c.size())};
    char* block = new char[sizeof n + a.size() + b.size() + c.size()];
    std::memcpy(block, n, sizeof n);
    char* at = block + sizeof n;
    put(at, a);
    put(at + a.size(), b);
    put(at + a.size() + b.size(), c);
    std::memcpy(bytes_, &block, sizeof block);
    bytes_[kThird] = kHeap;
  }
  void release() noexcept {
    if (bytes_[kThird] == kHeap) delete[] heapBlock();
  }
  // An empty text may have no data at all.
  template <class Byte>
  static void put(Byte* at, std::string_view text) noexcept {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
  }

  unsigned char bytes_[12];
};

static_assert(sizeof(CodeTriple) == 12 && sizeof(void*) < 12);

// A vector of T whose first N elements are held inside it: the usual one or
// two adjustments of a service line cost no allocation.
template <class T, std::size_t N>
class InlineList {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using size_type = std::size_t;

  InlineList() noexcept = default;
  InlineList(std::initializer_list<T> items) {
    reserve(items.size());
    for (const T& item : items) push_back(item);
  }
  InlineList(const std::vector<T>& items) {
    reserve(items.size());
    for (const T& item : items) push_back(item);
  }
  InlineList(const InlineList& other) {
    reserve(other.size_);
    for (const T& item : other) push_back(item);
  }
  InlineList(InlineList&& other) noexcept { take(other); }
  InlineList& operator=(const InlineList& other) {
    if (this != &other) {
      InlineList copy(other);
      clear();
      freeHeap();
      take(copy);
    }
    return *this;
  }
  InlineList& operator=(InlineList&& other) noexcept {
    if (this != &other) {
      clear();
      freeHeap();
      take(other);
    }
    return *this;
  }
  ~InlineList() {
    clear();
    freeHeap();
  }

  T* data() noexcept { return onHeap() ? heap_ : inlineData(); }
  const T* data() const noexcept { return onHeap() ? heap_ : inlineData(); }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + size_; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size_; }
  T& operator[](std::size_t i) noexcept { return data()[i]; }
  const T& operator[](std::size_t i) const noexcept { return data()[i]; }
  T& front() noexcept { return data()[0]; }
  const T& front() const noexcept { return data()[0]; }
  T& back() noexcept { return data()[size_ - 1]; }
  const T& back() const noexcept { return data()[size_ - 1]; }

  void reserve(std::size_t wanted) {
    if (wanted <= capacity_) return;
    T* grown = static_cast<T*>(::operator new(wanted * sizeof(T), std::align_val_t(alignof(T))));
    T* from = data();
    for (std::uint32_t i = 0; i < size_; ++i) {
      ::new (grown + i) T(std::move(from[i]));
      from[i].~T();
    }
    freeHeap();
    heap_ = grown;
    capacity_ = static_cast<std::uint32_t>(wanted);
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) {
      // Built first: the arguments may refer into this list.
      T held(std::forward<Args>(args)...);
      reserve(capacity_ * 2);
      return *::new (data() + size_++) T(std::move(held));
    }
    return *::new (data() + size_++) T(std::forward<Args>(args)...);
  }
  template <class It>
  void insert(const T* at, It first, It last) {
    // Only appending is needed by the callers that fill these lists.
    std::size_t offset = static_cast<std::size_t>(at - begin());
    if (offset != size_) throw std::logic_error("InlineList inserts only at the end");
    for (; first != last; ++first) push_back(*first);
  }
  void pop_back() noexcept { data()[--size_].~T(); }
  void clear() noexcept {
    T* items = data();
    for (std::uint32_t i = 0; i < size_; ++i) items[i].~T();
    size_ = 0;
  }

  friend bool operator==(const InlineList& a, const InlineList& b) {
    if (a.size_ != b.size_) return false;
    for (std::uint32_t i = 0; i < a.size_; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  bool onHeap() const noexcept { return capacity_ > N; }
  T* inlineData() noexcept { return std::launder(reinterpret_cast<T*>(inline_)); }
  const T* inlineData() const noexcept { return std::launder(reinterpret_cast<const T*>(inline_)); }
  void freeHeap() noexcept {
    if (onHeap()) ::operator delete(heap_, std::align_val_t(alignof(T)));
    capacity_ = N;
  }
  // Takes `other`'s elements, leaving it empty; this list holds none and no
  // heap block when called.
  void take(InlineList& other) noexcept {
    if (other.onHeap()) {
      heap_ = other.heap_;
      capacity_ = other.capacity_;
      size_ = other.size_;
      other.capacity_ = N;
      other.size_ = 0;
      return;
    }
    T* from = other.inlineData();
    for (std::uint32_t i = 0; i < other.size_; ++i) {
      ::new (inlineData() + i) T(std::move(from[i]));
      from[i].~T();
    }
    size_ = other.size_;
    other.size_ = 0;
  }

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = N;
  union {
    T* heap_;
    alignas(T) unsigned char inline_[N * sizeof(T)];
  };
};

// What a text type that gives `data()` and `size()` reads like, written
// once: views, comparisons with every kind of text, printing, joining.
template <class Text>
class TextReading {
 public:
  std::size_t length() const noexcept { return self().size(); }
  const char* begin() const noexcept { return self().data(); }
  const char* end() const noexcept { return self().data() + self().size(); }
  char operator[](std::size_t i) const noexcept { return self().data()[i]; }
  std::string_view view() const noexcept { return std::string_view(self().data(), self().size()); }
  static constexpr std::size_t npos = std::string_view::npos;
  std::string_view substr(std::size_t at, std::size_t n = npos) const {
    return view().substr(at, n);
  }
  std::size_t find(char c, std::size_t at = 0) const noexcept { return view().find(c, at); }
  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return str(); }

  friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const Text& a, const std::string& b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend bool operator==(const Text& a, const char* b) noexcept {
    return a.view() == std::string_view(b);
  }
  template <std::size_t N>
  friend bool operator==(const Text& a, const BasicShortText<N>& b) noexcept {
    return a.view() == b.view();
  }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) noexcept {
    return ShortText::order(a.view(), b.view());
  }
  friend std::strong_ordering operator<=>(const Text& a, std::string_view b) noexcept {
    return ShortText::order(a.view(), b);
  }
  friend std::strong_ordering operator<=>(const Text& a, const std::string& b) noexcept {
    return ShortText::order(a.view(), b);
  }
  friend std::strong_ordering operator<=>(const Text& a, const char* b) noexcept {
    return ShortText::order(a.view(), b);
  }
  friend std::ostream& operator<<(std::ostream& out, const Text& t) { return out << t.view(); }

  friend std::string operator+(const std::string& a, const Text& b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b.view());
    return out;
  }
  friend std::string operator+(std::string&& a, const Text& b) {
    a.append(b.view());
    return std::move(a);
  }
  friend std::string operator+(const char* a, const Text& b) { return std::string(a) + b; }
  friend std::string operator+(const Text& a, const char* b) { return a.str().append(b); }
  friend std::string operator+(const Text& a, const std::string& b) { return a.str().append(b); }

 protected:
  // A heap block holding the length (four bytes) and then `text`.
  static char* lengthAndText(std::string_view text) {
    if (text.size() > 0xFFFFFFFFu - sizeof(std::uint32_t)) throw std::length_error("text too long");
    char* block = new char[sizeof(std::uint32_t) + text.size()];
    const auto n = static_cast<std::uint32_t>(text.size());
    std::memcpy(block, &n, sizeof n);
    std::memcpy(block + sizeof n, text.data(), text.size());
    return block;
  }
  static std::size_t lengthOf(const char* block) noexcept {
    std::uint32_t n;
    std::memcpy(&n, block, sizeof n);
    return n;
  }

 private:
  const Text& self() const noexcept { return static_cast<const Text&>(*this); }
};

// A date as the readers keep it: "YYYY-MM-DD", or empty, or (from a record
// built by hand) any other text. A date of that shape is held as a pointer
// to its text in a table shared by the whole process (one block of text per
// year met from 1800 to 2299, made once and kept), so it costs eight bytes
// and no allocation; a date of another year, or any other text, is a heap
// block the date owns. Reads like ShortText.
class DateText : public TextReading<DateText> {
 public:
  DateText() noexcept = default;
  DateText(std::string_view text) { assign(text); }
  DateText(const char* text) { assign(std::string_view(text)); }
  DateText(const std::string& text) { assign(std::string_view(text)); }
  template <std::size_t N>
  DateText(const BasicShortText<N>& text) {
    assign(text.view());
  }
  DateText(const DateText& other) {
    if (other.owned()) {
      assign(other.view());
    } else {
      bits_ = other.bits_;
    }
  }
  DateText(DateText&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
  DateText& operator=(const DateText& other) {
    if (this != &other) {
      DateText copy(other);
      std::swap(bits_, copy.bits_);
    }
    return *this;
  }
  DateText& operator=(DateText&& other) noexcept {
    if (this != &other) {
      release();
      bits_ = other.bits_;
      other.bits_ = 0;
    }
    return *this;
  }
  ~DateText() { release(); }

  // The date of a calendar day as "YYYY-MM-DD": the year (100 to 9999) in
  // four digits, the month and day valid for each other.
  static DateText calendarDay(int year, int month, int day);

  std::size_t size() const noexcept {
    if (bits_ == 0) return 0;
    if (bits_ & kShared) return kDateLength;
    return lengthOf(block());
  }
  bool empty() const noexcept { return bits_ == 0; }
  const char* data() const noexcept {
    if (bits_ == 0) return "";
    if (bits_ & kShared) return reinterpret_cast<const char*>(bits_ & ~kShared);
    return block() + sizeof(std::uint32_t);
  }
  void clear() noexcept {
    release();
    bits_ = 0;
  }

 private:
  static constexpr std::size_t kDateLength = 10;
  static constexpr std::uintptr_t kShared = 1;  // the table's texts; a heap block's address is even

  bool owned() const noexcept { return bits_ != 0 && !(bits_ & kShared); }
  char* block() const noexcept { return reinterpret_cast<char*>(bits_); }
  void release() noexcept {
    if (owned()) delete[] block();
  }
  void assign(std::string_view text) {
    if (text.empty()) return;
    if (const char* shared = sharedDate(text)) {
      bits_ = reinterpret_cast<std::uintptr_t>(shared) | kShared;
      return;
    }
    bits_ = reinterpret_cast<std::uintptr_t>(lengthAndText(text));
  }
  // The table's copy of `text` when it is "YYYY-MM-DD" with a month of 01 to
  // 12 and a day of 01 to 31, else null. Its address is even.
  static const char* sharedDate(std::string_view text);

  std::uintptr_t bits_ = 0;  // 0: empty; odd: the table's text plus one; else the owned block
};

static_assert(sizeof(DateText) == sizeof(void*));

void to_json(nlohmann::json& j, const DateText& t);
void from_json(const nlohmann::json& j, DateText& t);

// A text that is mostly a range of a file's text which something else keeps
// alive (a claim's control numbers, as read): a view of it in eight bytes
// instead of a copy in sixteen. The last byte tells the forms apart:
//   0xC0 + n   up to seven bytes held inline, from the first;
//   0xFE       a view: the text's address in the first six bytes, its
//              length (up to 255) in the seventh;
//   0xFF       a heap block of its own, holding the length and the text,
//              its address in the first six bytes.
// Only `viewing` makes a view. A copy never views: it holds its text inline
// or in a block, so that a copied record does not depend on the text its
// original was read from. Reads like ShortText.
class KeptText : public TextReading<KeptText> {
  static constexpr unsigned char kShort = 0xC0;  // plus the length of an inline text
  static constexpr unsigned char kView = 0xFE;
  static constexpr unsigned char kHeap = 0xFF;
  static constexpr std::size_t kLongestView = 0xFF;
  static constexpr std::uint64_t kAddress = (std::uint64_t{1} << 48) - 1;

 public:
  static constexpr std::size_t kInline = 7;

  KeptText() noexcept { bits_ = std::uint64_t{kShort} << 56; }
  KeptText(std::string_view text) { assign(text); }
  KeptText(const char* text) { assign(std::string_view(text)); }
  KeptText(const std::string& text) { assign(std::string_view(text)); }
  template <std::size_t N>
  KeptText(const BasicShortText<N>& text) {
    assign(text.view());
  }
  KeptText(const KeptText& other) { assign(other.view()); }
  KeptText(KeptText&& other) noexcept : bits_(other.bits_) { other.bits_ = kEmpty; }
  KeptText& operator=(const KeptText& other) {
    if (this != &other) {
      KeptText copy(other);
      std::swap(bits_, copy.bits_);
    }
    return *this;
  }
  KeptText& operator=(KeptText&& other) noexcept {
    if (this != &other) {
      release();
      bits_ = std::exchange(other.bits_, kEmpty);
    }
    return *this;
  }
  ~KeptText() { release(); }

  // `text` as a view when it lies inside `kept` (which must then outlive
  // this text and every move of it), is longer than the inline room and
  // short enough to view; else held like any other text.
  static KeptText viewing(std::string_view text, std::string_view kept) {
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    const auto from = reinterpret_cast<std::uintptr_t>(kept.data());
    if (text.size() <= kInline || text.size() > kLongestView || at < from ||
        at + text.size() > from + kept.size() || (std::uint64_t{at} & ~kAddress) != 0)
      return KeptText(text);
    KeptText made;
    made.bits_ = std::uint64_t{at} | std::uint64_t{text.size()} << 48 | std::uint64_t{kView} << 56;
    return made;
  }
  // Whether this is a view of another text (for the tests).
  bool viewed() const noexcept { return tag() == kView; }

  std::size_t size() const noexcept {
    const unsigned char t = tag();
    if (t == kView) return (bits_ >> 48) & 0xFF;
    if (t == kHeap) return lengthOf(address());
    return t - kShort;
  }
  bool empty() const noexcept { return bits_ == kEmpty; }
  const char* data() const noexcept {
    const unsigned char t = tag();
    if (t == kView) return address();
    if (t == kHeap) return address() + sizeof(std::uint32_t);
    return reinterpret_cast<const char*>(&bits_);
  }
  void clear() noexcept {
    release();
    bits_ = kEmpty;
  }

 private:
  static constexpr std::uint64_t kEmpty = std::uint64_t{kShort} << 56;

  unsigned char tag() const noexcept { return static_cast<unsigned char>(bits_ >> 56); }
  const char* address() const noexcept {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(bits_ & kAddress));
  }
  void assign(std::string_view text) {
    const std::size_t n = text.size();
    if (n <= kInline) {
      bits_ = std::uint64_t{static_cast<unsigned char>(kShort + n)} << 56;
      if (n != 0) std::memcpy(&bits_, text.data(), n);
      return;
    }
    assignBlock(text);
  }
  [[gnu::noinline]] void assignBlock(std::string_view text) {
    char* block = lengthAndText(text);
    const auto at = std::uint64_t{reinterpret_cast<std::uintptr_t>(block)};
    if ((at & ~kAddress) != 0) {
      delete[] block;
      throw std::bad_alloc();
    }
    bits_ = at | std::uint64_t{kHeap} << 56;
  }
  void release() noexcept {
    if (tag() == kHeap) delete[] address();
  }

  std::uint64_t bits_;
};

static_assert(sizeof(KeptText) == 8);

void to_json(nlohmann::json& j, const KeptText& t);
void from_json(const nlohmann::json& j, KeptText& t);

// A text most records leave empty (a service line's rendering NPI): one
// pointer, and a block of its own once filled. The same holder as a date's.
using RareText = DateText;
using RareCodeList = BasicCodeList<RareText>;
static_assert(sizeof(RareCodeList) == sizeof(void*));

void to_json(nlohmann::json& j, const RareCodeList& list);
void from_json(const nlohmann::json& j, RareCodeList& list);

// An optional T that most records leave empty (a claim's insured, its
// corrected patient, its crossover payer): a pointer in the record, the value
// in a block of its own when there is one. Reads like std::optional<T>; a
// copy copies the value.
template <class T>
class RareValue {
  template <class U>
  static constexpr bool kValueLike =
      !std::is_same_v<std::remove_cvref_t<U>, RareValue> &&
      !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> && std::is_constructible_v<T, U&&>;

 public:
  using value_type = T;

  RareValue() noexcept = default;
  RareValue(std::nullopt_t) noexcept {}
  template <class U = T>
  requires kValueLike<U> RareValue(U&& value)
      : held_(std::make_unique<T>(std::forward<U>(value))) {}
  RareValue(const std::optional<T>& value) {
    if (value) held_ = std::make_unique<T>(*value);
  }
  RareValue(const RareValue& other) {
    if (other.held_) held_ = std::make_unique<T>(*other.held_);
  }
  RareValue(RareValue&&) noexcept = default;
  RareValue& operator=(const RareValue& other) {
    if (this != &other) held_ = other.held_ ? std::make_unique<T>(*other.held_) : nullptr;
    return *this;
  }
  RareValue& operator=(RareValue&&) noexcept = default;
  RareValue& operator=(std::nullopt_t) noexcept {
    held_.reset();
    return *this;
  }
  template <class U = T>
  requires kValueLike<U> RareValue& operator=(U&& value) {
    if (held_)
      *held_ = T(std::forward<U>(value));
    else
      held_ = std::make_unique<T>(std::forward<U>(value));
    return *this;
  }

  bool has_value() const noexcept { return held_ != nullptr; }
  explicit operator bool() const noexcept { return held_ != nullptr; }
  T& operator*() noexcept { return *held_; }
  const T& operator*() const noexcept { return *held_; }
  T* operator->() noexcept { return held_.get(); }
  const T* operator->() const noexcept { return held_.get(); }
  const T& value() const {
    if (!held_) throw std::bad_optional_access();
    return *held_;
  }
  template <class U>
  T value_or(U&& otherwise) const {
    return held_ ? *held_ : static_cast<T>(std::forward<U>(otherwise));
  }
  void reset() noexcept { held_.reset(); }
  template <class... Args>
  T& emplace(Args&&... args) {
    held_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *held_;
  }
  // For the callers that take a std::optional: a copy.
  template <class U>
  requires std::is_constructible_v<U, const T&>
  operator std::optional<U>() const {
    return held_ ? std::optional<U>(std::in_place, *held_) : std::nullopt;
  }

  friend bool operator==(const RareValue& a, const RareValue& b) {
    return a.held_ && b.held_ ? *a.held_ == *b.held_ : a.held_ == b.held_;
  }
  friend bool operator==(const RareValue& a, std::nullopt_t) noexcept { return !a.held_; }
  template <class U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, RareValue> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>) friend bool
  operator==(const RareValue& a, const U& b) {
    return a.held_ && *a.held_ == b;
  }

 private:
  std::unique_ptr<T> held_;
};

// Fields most records leave empty, grouped in one block: the record holds a
// pointer, null while it has no such field to keep. `get` reads the fields
// (their defaults when there is no block); `edit` writes them, making the
// block. Two compare by their fields, a block or not; a copy copies them.
template <class T>
class RareFields {
 public:
  const T& get() const noexcept { return held_ ? *held_ : none(); }
  T& edit() { return held_ ? *held_ : held_.emplace(); }

  friend bool operator==(const RareFields& a, const RareFields& b) { return a.get() == b.get(); }

 private:
  static const T& none() noexcept {
    static const T empty{};
    return empty;
  }
  RareValue<T> held_;
};

}  // namespace quorvial::readers

template <std::size_t Bytes>
struct std::hash<quorvial::readers::BasicShortText<Bytes>> {
  std::size_t operator()(const quorvial::readers::BasicShortText<Bytes>& t) const noexcept {
    return std::hash<std::string_view>()(t.view());
  }
};

template <>
struct std::hash<quorvial::readers::KeptText> {
  std::size_t operator()(const quorvial::readers::KeptText& t) const noexcept {
    return std::hash<std::string_view>()(t.view());
  }
};
