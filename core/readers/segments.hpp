#pragma once
// The kept segments of one X12 text, held as ranges into that text: a
// segment costs sixteen bytes and an element four, however long they are,
// and nothing is copied out of the text until a reader wants a value.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::readers {

class SegmentList;

// The elements of one segment, as they stand in the text: position 0 is the
// segment's id (upper-cased), position n its n-th element exactly as
// written (blanks kept, empty ones kept, trailing ones too).
class Elements {
 public:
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
    std::uint32_t start = starts_[position - 1];
    std::uint32_t end = position + 1 < count_ ? starts_[position] - separator_ : end_;
    return std::string_view(text_ + start, end - start);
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
  const char* text_ = nullptr;
  const std::uint32_t* starts_ = nullptr;  // of positions 1 to count - 1
  std::uint32_t count_ = 0;
  std::uint32_t end_ = 0;        // one past the segment's last character
  std::uint32_t separator_ = 0;  // bytes of the element separator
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
  Segment operator[](std::size_t index) const;
  Segment front() const { return (*this)[0]; }
  Segment back() const { return (*this)[size() - 1]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }
  // Just the id of the segment at `index`, without building its view.
  std::string_view idAt(std::size_t index) const {
    const Entry& e = entries_[index];
    return std::string_view(e.id, e.id[2] == '\0' ? 2 : 3);
  }
  SegmentRange range(std::size_t first, std::size_t count) const;

  std::string_view text() const { return text_; }
  const std::shared_ptr<const std::string>& owner() const { return owner_; }

  // Building, for the splitter: a segment with its id, its raw range and
  // the starts of its elements after the id.
  void reserve(std::size_t segments, std::size_t elements) {
    entries_.reserve(segments);
    starts_.reserve(elements);
  }
  void add(std::string_view id, std::size_t rawStart, std::size_t rawLength,
           std::size_t separatorLength) {
    Entry e;
    e.rawStart = static_cast<std::uint32_t>(rawStart);
    e.rawLength = static_cast<std::uint32_t>(rawLength);
    e.firstElement = static_cast<std::uint32_t>(starts_.size());
    e.id[0] = id[0];
    e.id[1] = id[1];
    e.id[2] = id.size() > 2 ? id[2] : '\0';
    e.separator = static_cast<std::uint8_t>(separatorLength);
    entries_.push_back(e);
  }
  void addElementStart(std::size_t start) { starts_.push_back(static_cast<std::uint32_t>(start)); }
  // The largest text whose offsets the list can hold.
  static constexpr std::size_t maxTextSize = 0xFFFFFFFFu;

 private:
  struct Entry {
    std::uint32_t rawStart = 0;
    std::uint32_t rawLength = 0;
    std::uint32_t firstElement = 0;  // into starts_
    char id[3] = {};
    std::uint8_t separator = 1;
  };

  std::shared_ptr<const std::string> owner_;
  std::string_view text_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> starts_;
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

inline Segment SegmentList::operator[](std::size_t index) const {
  const Entry& e = entries_[index];
  std::size_t nextFirst =
      index + 1 < entries_.size() ? entries_[index + 1].firstElement : starts_.size();
  Segment s;
  s.index = static_cast<int>(index);
  s.id = std::string_view(e.id, e.id[2] == '\0' ? 2 : 3);
  s.raw = text_.substr(e.rawStart, e.rawLength);
  s.elements.id_ = s.id;
  s.elements.text_ = text_.data();
  s.elements.starts_ = starts_.data() + e.firstElement;
  s.elements.count_ = static_cast<std::uint32_t>(nextFirst - e.firstElement + 1);
  s.elements.end_ = e.rawStart + e.rawLength;
  s.elements.separator_ = e.separator;
  return s;
}

inline std::vector<std::string> elementTexts(const Segment& segment) {
  std::vector<std::string> out;
  out.reserve(segment.elements.size());
  for (std::string_view element : segment.elements) out.emplace_back(element);
  return out;
}

}  // namespace quorvial::readers
