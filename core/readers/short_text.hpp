#pragma once
// Small value types for the fields of the remittance records, which a large
// file holds millions of: codes, qualifiers, dates, units and ids are a few
// characters each, so they are kept inside the record instead of on the heap.
//
// ShortText  a text of up to 15 bytes held inline in 16 bytes; a longer one
//            falls back to one heap block it owns.
// ShortCode  the same in 8 bytes, up to 7 inline: qualifiers, codes, units.
// CodeList   a short list of short texts (modifiers, remark codes) packed
//            into one ShortText.
// InlineList a vector whose first N elements live inside it.
//
// Each reads like the standard type it replaces (std::string,
// std::vector<std::string>, std::vector<T>) for what callers do with a field:
// comparison, std::string_view conversion, emptiness, iteration.
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <new>
#include <nlohmann/json_fwd.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvial::readers {

// A text of up to Bytes - 1 bytes held inline in Bytes bytes. The first byte
// tells the two forms apart: odd, it is the inline length (shifted left one)
// and the text follows it; even, the first bytes are the pointer to a heap
// block (aligned, so its lowest bit is clear) holding the length and the text.
template <std::size_t Bytes>
class BasicShortText {
  static_assert(Bytes >= sizeof(void*) && Bytes <= 128);
  static_assert(std::endian::native == std::endian::little);

 public:
  static constexpr std::size_t kInline = Bytes - 1;

  BasicShortText() noexcept { bytes_[0] = 1; }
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
    other.bytes_[0] = 1;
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
      other.bytes_[0] = 1;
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

  std::size_t size() const noexcept { return onHeap() ? heapSize() : bytes_[0] >> 1; }
  std::size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  const char* data() const noexcept {
    return onHeap() ? heapBlock() + sizeof(std::uint32_t)
                    : reinterpret_cast<const char*>(bytes_ + 1);
  }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }
  char operator[](std::size_t i) const noexcept { return data()[i]; }
  char front() const noexcept { return data()[0]; }
  char back() const noexcept { return data()[size() - 1]; }
  void clear() noexcept {
    release();
    bytes_[0] = 1;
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
  bool onHeap() const noexcept { return (bytes_[0] & 1) == 0; }
  char* heapBlock() const noexcept {
    char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  std::size_t heapSize() const noexcept {
    std::uint32_t n;
    std::memcpy(&n, heapBlock(), sizeof n);
    return n;
  }
  void assign(std::string_view text) {
    if (text.size() <= kInline) {
      bytes_[0] = static_cast<unsigned char>(text.size() << 1 | 1);
      if (!text.empty()) std::memcpy(bytes_ + 1, text.data(), text.size());
      return;
    }
    if (text.size() > 0xFFFFFFFFu - sizeof(std::uint32_t)) throw std::length_error("text too long");
    // Blocks from new[] are aligned to at least eight bytes: the pointer's
    // lowest bit is clear.
    char* p = new char[sizeof(std::uint32_t) + text.size()];
    std::uint32_t n = static_cast<std::uint32_t>(text.size());
    std::memcpy(p, &n, sizeof n);
    std::memcpy(p + sizeof n, text.data(), text.size());
    std::memcpy(bytes_, &p, sizeof p);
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

// A list of short texts packed into one ShortText, each item as its length
// (seven bits a byte, low bits first) and then its bytes: four modifiers or a
// few remark codes take no heap at all.
class CodeList {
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

  CodeList() = default;
  CodeList(std::initializer_list<std::string_view> items) {
    for (std::string_view item : items) push_back(item);
  }
  CodeList(const std::vector<std::string>& items) {
    for (const std::string& item : items) push_back(item);
  }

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
    packed_ = ShortText(packed);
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

  friend bool operator==(const CodeList& a, const CodeList& b) {
    return a.packed_ == b.packed_.view();
  }
  friend bool operator==(const CodeList& a, const std::vector<std::string>& b) {
    std::size_t i = 0;
    for (std::string_view item : a)
      if (i >= b.size() || b[i++] != item) return false;
    return i == b.size();
  }

 private:
  ShortText packed_;
};

static_assert(sizeof(CodeList) == 16);

void to_json(nlohmann::json& j, const CodeList& list);
void from_json(const nlohmann::json& j, CodeList& list);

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

}  // namespace quorvial::readers

template <std::size_t Bytes>
struct std::hash<quorvial::readers::BasicShortText<Bytes>> {
  std::size_t operator()(const quorvial::readers::BasicShortText<Bytes>& t) const noexcept {
    return std::hash<std::string_view>()(t.view());
  }
};
