/*
 * Builds sorted maps from text to object and looks up, lists and compares their entries. Every
 * constructor that takes entries drops the nil ones through withoutNil, so a nil answer from a
 * lookup can only mean a missing key.
 */
#include "zrkeel/platform/foundation/NSDictionary.h"

namespace {

// Lookups return references, so the nil for a missing key has to outlive the call.
const NSAny kNil;

NSDictionary::Entries withoutNil(NSDictionary::Entries entries) {
  std::erase_if(entries, [](const auto& entry) { return entry.second.isNil(); });
  return entries;
}

}  // namespace

NSDictionary::NSDictionary(Entries entries) : entries_(withoutNil(std::move(entries))) {}

// When a key is repeated in the list, the map keeps its first entry.
NSDictionary::NSDictionary(std::initializer_list<std::pair<const std::string, NSAny>> entries)
    : NSDictionary(Entries(entries)) {}

std::shared_ptr<NSDictionary> NSDictionary::dictionary() { return std::make_shared<NSDictionary>(); }

std::shared_ptr<NSDictionary> NSDictionary::dictionaryWithEntries(Entries entries) {
  return std::make_shared<NSDictionary>(std::move(entries));
}

std::shared_ptr<NSDictionary> NSDictionary::dictionaryWithObjects(const std::vector<NSAny>& objects,
                                                                  const std::vector<std::string>& keys) {
  Entries entries;
  // Here the last of several equal keys wins. Nils are dropped only afterwards, so a later nil for
  // the same key removes the earlier object too.
  for (std::size_t i = 0; i < objects.size() && i < keys.size(); ++i) entries.insert_or_assign(keys[i], objects[i]);
  return dictionaryWithEntries(std::move(entries));
}

const NSAny& NSDictionary::objectForKey(std::string_view key) const noexcept {
  // The map's transparent comparison finds the key without building a std::string.
  auto found = entries_.find(key);
  return found == entries_.end() ? kNil : found->second;
}

std::vector<std::string> NSDictionary::allKeys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& [key, object] : entries_) keys.push_back(key);
  return keys;
}

bool NSDictionary::isEqualToDictionary(const NSDictionary& other) const noexcept {
  if (entries_.size() != other.entries_.size()) return false;
  // Both maps are sorted alike, so equal ones match step by step; the size check above keeps b in
  // range.
  for (auto a = entries_.begin(), b = other.entries_.begin(); a != entries_.end(); ++a, ++b) {
    if (a->first != b->first || !a->second.isEqual(b->second)) return false;
  }
  return true;
}
