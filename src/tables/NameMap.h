#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/TextUtil.h"

namespace corvina {

// An ordered name = value list; names compare without regard to case and are hashed.
template <class T>
class TNameMap {
 public:
  using Item = std::pair<std::string, T>;

  bool Contains(std::string_view name) const { return FIndex.count(LowerAscii(name)) != 0; }
  const T* Find(std::string_view name) const {
    const auto it = FIndex.find(LowerAscii(name));
    return it == FIndex.end() ? nullptr : &FItems[it->second].second;
  }
  T Value(std::string_view name, const T& fallback = T{}) const {
    const T* found = Find(name);
    return found != nullptr ? *found : fallback;
  }
  // Replaces the value of a name already present (keeping its place and spelling), else appends.
  void Set(const std::string& name, T value) {
    const auto [it, added] = FIndex.emplace(LowerAscii(name), FItems.size());
    if (added) {
      FItems.emplace_back(name, std::move(value));
    } else {
      FItems[it->second].second = std::move(value);
    }
  }
  void Clear() {
    FItems.clear();
    FIndex.clear();
  }
  std::size_t Count() const { return FItems.size(); }
  bool Empty() const { return FItems.empty(); }
  const std::vector<Item>& Items() const { return FItems; }

 private:
  std::vector<Item> FItems;
  std::unordered_map<std::string, std::size_t> FIndex;  // lower-cased name -> position
};

// An ordered list of names without duplicates; names compare without regard to case.
class TNameSet {
 public:
  bool Contains(std::string_view name) const { return FIndex.count(LowerAscii(name)) != 0; }
  void Add(const std::string& name) {
    if (FIndex.emplace(LowerAscii(name), FNames.size()).second) FNames.push_back(name);
  }
  void Clear() {
    FNames.clear();
    FIndex.clear();
  }
  std::size_t Count() const { return FNames.size(); }
  bool Empty() const { return FNames.empty(); }
  const std::vector<std::string>& Names() const { return FNames; }

 private:
  std::vector<std::string> FNames;
  std::unordered_map<std::string, std::size_t> FIndex;
};

}  // namespace corvina
