#pragma once
// Records read by the hundred thousand without a heap block each.
//
// RecordPool<T>  blocks of records that stay where they are built; a reader
//                fills one per transaction, sized once for all its records.
// PooledList<T>  a list that reads like std::vector<T>: it either borrows a
//                run of consecutive records of a pool (what a reader builds,
//                at no cost of its own) or owns a heap block (what is built
//                or grown by hand, and every copy).
//
// A borrowed run belongs to its list alone: the list may change its records,
// and a copy of the list copies them into a block of its own, so a copied
// record never refers to the pool it came from. A borrowing list is valid as
// long as the pool that holds its run; the record keeping the pool keeps
// both (a Payment keeps the pool of its claims' lines).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quorvial::readers {

template <class T>
class RecordPool;

template <class T>
class PooledList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reference = T&;
  using const_reference = const T&;

  PooledList() noexcept = default;
  PooledList(std::initializer_list<T> items) { assignCopies(items.begin(), items.size()); }
  PooledList(const std::vector<T>& items) { assignCopies(items.data(), items.size()); }
  PooledList(std::vector<T>&& items) {
    reserve(items.size());
    for (T& item : items) emplace_back(std::move(item));
  }
  PooledList(const PooledList& other) { assignCopies(other.data_, other.size_); }
  PooledList(PooledList&& other) noexcept { take(other); }
  PooledList& operator=(const PooledList& other) {
    if (this != &other) {
      PooledList copy(other);
      release();
      take(copy);
    }
    return *this;
  }
  PooledList& operator=(PooledList&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  PooledList& operator=(std::initializer_list<T> items) { return *this = PooledList(items); }
  PooledList& operator=(std::vector<T>&& items) { return *this = PooledList(std::move(items)); }
  ~PooledList() { release(); }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& at(std::size_t i) {
    if (i >= size_) throw std::out_of_range("PooledList::at");
    return data_[i];
  }
  const T& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("PooledList::at");
    return data_[i];
  }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  // Whether the records are a run of a pool rather than a block of its own.
  bool borrowed() const noexcept { return capacity_ == 0 && size_ != 0; }

  void reserve(std::size_t n) {
    if (n > capacity_) grow(n);
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    // A borrowed run (no capacity of its own) moves to a block first.
    if (size_ >= capacity_) grow(std::max<std::size_t>(4, std::size_t{size_} * 2));
    ::new (data_ + size_) T(std::forward<Args>(args)...);
    return data_[size_++];
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  void clear() noexcept {
    if (capacity_ == 0) {
      // A borrowed run's records stay with their pool.
      data_ = nullptr;
      size_ = 0;
      return;
    }
    for (std::uint32_t i = 0; i < size_; ++i) data_[i].~T();
    size_ = 0;
  }

  friend bool operator==(const PooledList& a, const PooledList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  friend class RecordPool<T>;

  void assignCopies(const T* items, std::size_t n) {
    reserve(n);
    for (std::size_t i = 0; i < n; ++i) emplace_back(items[i]);
  }
  // A block of `n` records of its own, the present ones moved (a borrowed
  // run's records moved out of their pool, which still destroys them).
  void grow(std::size_t n) {
    if (n > UINT32_MAX) throw std::length_error("PooledList too long");
    T* block = static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    for (std::uint32_t i = 0; i < size_; ++i) ::new (block + i) T(std::move(data_[i]));
    const std::uint32_t size = size_;
    release();
    data_ = block;
    size_ = size;
    capacity_ = static_cast<std::uint32_t>(n);
  }
  void release() noexcept {
    if (capacity_ != 0) {
      for (std::uint32_t i = 0; i < size_; ++i) data_[i].~T();
      ::operator delete(data_, std::align_val_t(alignof(T)));
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
  }
  void take(PooledList& other) noexcept {
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;  // 0 while borrowing (or empty)
};

template <class T>
class RecordPool {
 public:
  RecordPool() = default;
  // A copy of a record keeping a pool copies its lists into blocks of their
  // own: the copy's pool starts empty.
  RecordPool(const RecordPool&) {}
  RecordPool& operator=(const RecordPool& other) {
    if (this != &other) blocks_.clear();
    return *this;
  }
  RecordPool(RecordPool&&) noexcept = default;
  RecordPool& operator=(RecordPool&&) noexcept = default;
  // Pools are not values: records holding one compare by their lists.
  bool operator==(const RecordPool&) const noexcept { return true; }

  // Room for `n` more records in one block, so that a list of up to `n`
  // records appended one after another stays one run.
  void reserve(std::size_t n) {
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < n) {
      blocks_.emplace_back();
      blocks_.back().reserve(std::max<std::size_t>(n, 16));
    }
  }

  // A new record at the end of `list`: in the pool when the list is empty
  // or ends where the pool's last block does and that block has room, else
  // in a block of the list's own.
  T& append(PooledList<T>& list) {
    if (!blocks_.empty() && list.capacity_ == 0) {
      std::vector<T>& block = blocks_.back();
      const bool adjoins =
          list.size_ == 0 || list.data_ + list.size_ == block.data() + block.size();
      if (adjoins && block.size() < block.capacity()) {
        T& made = block.emplace_back();
        if (list.size_ == 0) list.data_ = &made;
        ++list.size_;
        return made;
      }
    }
    return list.emplace_back();
  }

  // Records the pool holds, and the bytes it reserved for them.
  std::size_t size() const noexcept {
    std::size_t n = 0;
    for (const std::vector<T>& block : blocks_) n += block.size();
    return n;
  }

 private:
  // Each block is reserved once and never grows, so its records never move.
  std::vector<std::vector<T>> blocks_;
};

}  // namespace quorvial::readers
