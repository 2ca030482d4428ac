#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "runtime/instance/upgrade/spec/action.h"

namespace runtime::instance::upgrade::spec {

// The keys of the document's fields and of the resolved section's, in
// declaration order; a field is also found under the integer key of its
// position.
inline constexpr std::array<std::string_view, 5> kSpecFields = {"schema", "assets", "configs", "pods", "resolved"};
inline constexpr std::array<std::string_view, 1> kResolvedFields = {"configs"};

// Variant file name to its action.
using GroupMap = std::map<std::string, Action>;
// Group (the variant-free file name) to its variants.
using FamilyMap = std::map<std::string, GroupMap>;

// The resolved configuration files that an instance holds.
struct Resolved {
  FamilyMap configs;
};

// The upgrade spec of one version: upgrades/<version>.yaml.
struct Spec {
  std::uint32_t schema = 0;
  FamilyMap assets;
  FamilyMap configs;
  FamilyMap pods;
  Resolved resolved;
};

}  // namespace runtime::instance::upgrade::spec
