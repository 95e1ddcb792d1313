#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>

// A thread-safe key-value store for values that can be made again: it may drop what it
// holds at any time. With a count limit it never holds more than that many values
// (reaching the limit drops them all, which keeps adding cheap); 0 means no limit.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class NSCache {
 public:
  explicit NSCache(std::size_t countLimit = 0) : countLimit_(countLimit) {}
  NSCache(const NSCache&) = delete;
  NSCache& operator=(const NSCache&) = delete;

  std::optional<Value> objectForKey(const Key& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  void setObject(const Key& key, Value value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (countLimit_ != 0 && values_.size() >= countLimit_ && !values_.count(key)) values_.clear();
    values_.insert_or_assign(key, std::move(value));
  }

  void removeAllObjects() {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.clear();
  }

  std::size_t countLimit() const noexcept { return countLimit_; }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<Key, Value, Hash> values_;
  std::size_t countLimit_;
};
