#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "qv_yaml/keyed_hash.h"
#include "qv_yaml/value.h"
#include "result.h"

namespace runtime::instance::upgrade::spec {

// The groups and variants of a spec's dynamic reading under the names that
// its typed reading gives them, indexed once: looking up every variant of a
// group stays linear however many the group holds.
class NamedEntries {
 public:
  // The family maps by the names the index takes them under.
  static constexpr std::array<std::string_view, 4> kFamilies = {"assets", "configs", "pods", "resolved/configs"};
  // Variant name to its entry, inside any tags.
  using Variants = std::unordered_map<std::string, const qv_yaml::Value*, qv_yaml::TextHash>;

  // Indexes the family maps of `document`, a document that the typed reading
  // took: "assets", "configs", "pods" and the "configs" of "resolved", found
  // where that reading finds them. A family that names a group twice, or a
  // group a variant, in spellings read as one name (123 and '123'), fails
  // with the repeated key's text and place whichever spelling comes first:
  // the typed reading would keep only the later entry.
  static qv_common::Result<NamedEntries, std::string> index(const qv_yaml::Value& document);

  // The variants of `group` in the family map `family` (one of kFamilies);
  // none when the family has no such group or is none of them, and none in
  // it when the group is no mapping.
  const Variants* variants(std::string_view family, std::string_view group) const;

 private:
  using Groups = std::unordered_map<std::string, Variants, qv_yaml::TextHash>;

  // The groups of each family map, in the order of kFamilies.
  std::array<Groups, 4> families_;
};

}  // namespace runtime::instance::upgrade::spec
