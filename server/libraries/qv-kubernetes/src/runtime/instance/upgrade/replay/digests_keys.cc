#include "runtime/instance/upgrade/replay/digests_keys.h"

#include <unordered_set>

#include <fmt/format.h>

#include "qv_yaml/key_index.h"
#include "qv_yaml/keyed_hash.h"
#include "qv_yaml/parse.h"

namespace runtime::instance::upgrade::replay {
namespace {

using qv_yaml::Value;
using Checked = qv_common::Result<void, std::string>;

// What the keys of a mapping are read as.
enum class Keys { kDocument, kVersions, kProviders };

bool is_scalar(const Value& value) { return !(value.is_mapping() || value.is_sequence() || value.is_tagged()); }

// The versions, found as the reading finds them: under the name of the
// document's one field or under its position.
bool holds_versions(const Value& key) {
  return (key.is_string() && key.as_string() == "versions") || (key.is_unsigned() && key.as_unsigned() == 0);
}

// A scalar key's text and the kind of value it was read as.
std::string text_and_kind(const Value& key) {
  std::string identity(1, static_cast<char>(key.kind()));
  return identity.append(key.raw());
}

// Worded as the parse words a repeated key.
std::string repeated(const Value& key) {
  std::string text = key.is_string() ? fmt::format("\"{}\"", key.as_string())
                     : is_scalar(key) ? key.raw()
                                      : "of a complex value";
  return fmt::format("duplicate entry with key {}{}", text, qv_yaml::location(key.mark()));
}

Checked check_entries(const qv_yaml::Mapping& mapping, Keys keys);

// The keys inside the value of an entry whose key is `key`.
Checked check_value(const Value& key, const Value& value, Keys keys) {
  if (!value.is_mapping()) return qv_yaml::check_unique_keys(value);
  if (keys == Keys::kDocument && holds_versions(key)) return check_entries(value.as_mapping(), Keys::kVersions);
  if (keys == Keys::kVersions) return check_entries(value.as_mapping(), Keys::kProviders);
  return qv_yaml::check_unique_keys(value);
}

// A parse meets an entry's key and value before it adds the entry.
Checked check_entries(const qv_yaml::Mapping& mapping, Keys keys) {
  qv_yaml::KeyIndex values;
  std::unordered_set<std::string, qv_yaml::TextHash> texts;
  for (std::size_t i = 0; i < mapping.size(); ++i) {
    const auto& [key, value] = mapping.begin()[i];
    QV_RETURN_IF_ERROR(qv_yaml::check_unique_keys(key));
    QV_RETURN_IF_ERROR(check_value(key, value, keys));
    const bool equal_value = values.add_next(mapping).has_value();
    const bool by_text = keys != Keys::kDocument && is_scalar(key);
    if (by_text ? !texts.insert(text_and_kind(key)).second : equal_value) return qv_common::fail(repeated(key));
  }
  return {};
}

}  // namespace

qv_common::Result<void, std::string> check_repeated_keys(const Value& document) {
  if (!document.is_mapping()) return qv_yaml::check_unique_keys(document);
  return check_entries(document.as_mapping(), Keys::kDocument);
}

}  // namespace runtime::instance::upgrade::replay
