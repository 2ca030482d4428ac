/*
 * Indexes the four family maps of a spec's parsed YAML value by group name and variant name.
 * fields_of picks fields out of a mapping by position, using the same record reader as the typed
 * reading. index walks "assets", "configs", "pods" and resolved "configs", and fails on the first
 * repeated group or variant name. variants turns a family name into its position in kFamilies and
 * looks up the group. The stored entries point into the document, so the document must outlive the
 * index.
 */
#include "runtime/instance/upgrade/spec/named_entries.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "qv_yaml/parse.h"
#include "qv_yaml/read.h"
#include "runtime/instance/upgrade/spec/spec.h"

namespace runtime::instance::upgrade::spec {
namespace {

namespace read = qv_yaml::read;
using qv_yaml::Value;

// The values of the fields of the mapping `node` by position in `fields`,
// found by name or by integer key as the typed reading finds them; null for
// a field not given.
template <std::size_t N>
std::array<const Value*, N> fields_of(const Value* node, const std::array<std::string_view, N>& fields) {
  std::array<const Value*, N> values{};
  // A missing or non-mapping node leaves every field null, so a spec without "resolved" gives a
  // null resolved configs family.
  if (node == nullptr || !node->is_mapping()) return values;
  // The typed reading took the document, so this reading of it fails nowhere.
  (void)read::read_record(node->as_mapping(), {fields, read::UnknownKeys::kIgnore},
                          [&](std::size_t field, const Value& value) {
                            values[field] = &value;
                            return std::optional<read::ReadError>();
                          });
  return values;
}

std::string repeated(std::string_view name, const Value& key) {
  return fmt::format("duplicate entry with key \"{}\"{}", name, qv_yaml::location(key.mark()));
}

}  // namespace

qv_common::Result<NamedEntries, std::string> NamedEntries::index(const Value& document) {
  const std::array<const Value*, 5> spec = fields_of(&document, kSpecFields);
  // Positions 1 to 3 of kSpecFields are assets, configs and pods, and 4 is resolved; its field 0
  // supplies the fourth family. This keeps the array in kFamilies order.
  const std::array<const Value*, 4> families = {spec[1], spec[2], spec[3], fields_of(spec[4], kResolvedFields)[0]};
  NamedEntries entries;
  for (std::size_t family = 0; family < families.size(); ++family) {
    const Value* node = families[family];
    // A family that is absent or is no mapping is skipped without error.
    if (node == nullptr || !node->is_mapping()) continue;
    for (const auto& [group_key, group] : node->as_mapping()) {
      const auto group_name = read::scalar_text(group_key);
      // Keys with no scalar text are skipped, not reported.
      if (!group_name) continue;
      // The group is inserted before its variants are read, so a second spelling of the same name
      // fails here.
      const auto [at, added] = entries.families_[family].try_emplace(*group_name);
      if (!added) return qv_common::fail(repeated(*group_name, group_key));
      // A non-mapping group keeps its empty Variants, so variants() returns an empty map for it,
      // not null.
      if (!group.is_mapping()) continue;
      Variants& variants = at->second;
      variants.reserve(group.as_mapping().size());
      for (const auto& [key, entry] : group.as_mapping()) {
        const auto name = read::scalar_text(key);
        if (!name) continue;
        // The stored pointer is to the entry inside any tags, the node the action is read from.
        if (!variants.emplace(*name, &entry.untagged()).second) return qv_common::fail(repeated(*name, key));
      }
    }
  }
  return entries;
}

const NamedEntries::Variants* NamedEntries::variants(std::string_view family, std::string_view group) const {
  const auto at = std::find(kFamilies.begin(), kFamilies.end(), family);
  // A family name outside kFamilies gives null, the same as a missing group.
  if (at == kFamilies.end()) return nullptr;
  const Groups& groups = families_[static_cast<std::size_t>(at - kFamilies.begin())];
  const auto found = groups.find(std::string(group));
  return found == groups.end() ? nullptr : &found->second;
}

}  // namespace runtime::instance::upgrade::spec
