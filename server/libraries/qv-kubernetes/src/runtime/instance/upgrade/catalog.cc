/*
 * Loads an upgrade spec and runs every check on it in a fixed order, returning the error of the
 * first check that fails. The spec text is read through the containment and parsed with repeated
 * keys let through, so the typed reading reports its own errors. The schema is checked next. Then
 * come repeated keys and names, changes under actions other than modify, resolved actions other
 * than retain or modify, and variants whose stripped file name is not their group. Last, the
 * family content folders are opened once as descriptors, writing entries must find a regular file,
 * and any unclaimed regular file is refused.
 */
#include "runtime/instance/upgrade/catalog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/error/upgrade.h"
#include "platform/entry_names.h"
#include "platform/text_file.h"
#include "platform/utf8.h"
#include "qv_yaml/parse.h"
#include "runtime/instance/profile/bundle.h"
#include "runtime/instance/upgrade/spec/named_entries.h"
#include "runtime/instance/upgrade/spec/read.h"

namespace runtime::instance::upgrade::catalog {
namespace {

namespace fs = std::filesystem;
using base::error::UpgradeError;
using core::system::exit::CommandError;
using qv_common::fail;
using spec::ActionKind;
using spec::FamilyMap;
using spec::Spec;
using Checked = qv_common::Result<void, CommandError>;

// The only schema value `load_spec` accepts.
constexpr std::uint32_t kSupportedSchema = 1;


// The families of the spec in the order every check walks them.
std::array<std::pair<std::string_view, const FamilyMap*>, 3> families_of(const Spec& spec) {
  // Assets, then configs, then pods: checks that walk this array report faults in that order.
  return {{{"assets", &spec.assets}, {"configs", &spec.configs}, {"pods", &spec.pods}}};
}

std::string entry_label(std::string_view family, std::string_view group, std::string_view variant) {
  // For example, `configs`, `app.yaml`, `app_eks.yaml` gives `configs/app.yaml/app_eks.yaml`.
  return fmt::format("{}/{}/{}", family, group, variant);
}

// Changes under an entry whose action is not modify, looked for in the
// dynamic reading's entry of the same name.
Checked check_changes(const Spec& spec, const spec::NamedEntries& entries, std::string_view version) {
  // A variant written with no value reads as null and is probed as this empty mapping.
  const qv_yaml::Value no_entries{qv_yaml::Mapping{}};
  for (const auto& [family, map] : families_of(spec)) {
    for (const auto& [group, variants] : *map) {
      const spec::NamedEntries::Variants* raw = entries.variants(family, group);
      // A family or group that the dynamic index does not hold is skipped.
      if (raw == nullptr) continue;
      for (const auto& [variant, action] : variants) {
        const auto found = raw->find(variant);
        if (found == raw->end()) continue;
        const qv_yaml::Value* entry = found->second;
        // Entries of any other shape, such as the sequence form, are not probed here.
        if (!(entry->is_mapping() || entry->is_null())) continue;
        const qv_yaml::Value& mapping = entry->is_null() ? no_entries : *entry;
        auto probe = spec::read_probe(mapping);
        // An entry the probe cannot read is skipped here, not reported.
        if (!probe) continue;
        // Only whether changes are present matters, not what they hold; the first such entry in
        // family order is reported.
        if (probe->changes && action.kind != ActionKind::kModify) {
          return fail(UpgradeError::SpecChangesUnexpected(std::string(version), entry_label(family, group, variant)));
        }
      }
    }
  }
  return {};
}

Checked check_resolved(const Spec& spec, std::string_view version) {
  for (const auto& [group, variants] : spec.resolved.configs) {
    for (const auto& [variant, action] : variants) {
      // A resolved entry edits the file an instance holds, so only retain and modify pass; the
      // first other action is reported with its name.
      if (action.kind == ActionKind::kRetain || action.kind == ActionKind::kModify) continue;
      return fail(UpgradeError::ResolvedActionUnsupported(
          std::string(version), fmt::format("resolved/configs/{}/{}", group, variant), std::string(action.name())));
    }
  }
  return {};
}

Checked check_groups(const Spec& spec, std::string_view version) {
  // Resolved configs are added to the three families under their own label, so their variants are
  // checked against their groups too.
  const std::array<std::pair<std::string_view, const FamilyMap*>, 4> maps = {
      {{"assets", &spec.assets}, {"configs", &spec.configs}, {"pods", &spec.pods},
       {"resolved/configs", &spec.resolved.configs}}};
  for (const auto& [label, map] : maps) {
    for (const auto& [group, variants] : *map) {
      for (const auto& entry : variants) {
        const std::string& variant = entry.first;
        // For example, variant `app_eks.yaml` strips to `app.yaml`, so it passes only under group
        // `app.yaml`; under `web.yaml` it fails.
        std::string stripped = profile::bundle::parse_filename(variant).render_stripped();
        if (stripped == group) continue;
        return fail(UpgradeError::VariantOutsideGroup(std::string(version), fmt::format("{}/{}", label, group),
                                                      variant, std::move(stripped)));
      }
    }
  }
  return {};
}

bool needs_content(ActionKind kind) {
  // These three actions write a file taken from the version's content; delete, modify and retain
  // need none.
  return kind == ActionKind::kCreate || kind == ActionKind::kReplace || kind == ActionKind::kMerge;
}

// One family folder of a version's content folder, opened through the
// containment of the reads so that every look into it goes to the folder
// that was opened; not open when there is no such folder.
struct ContentFamily {
  // The family name, one of `assets`, `configs` or `pods`.
  std::string_view family;
  // The folder's path, used both for messages and for building the paths of its files.
  fs::path path;
  // Empty when the folder was not opened; every later read of the family goes through this
  // descriptor.
  platform::UniqueFd fd;
};
using ContentFamilies = std::array<ContentFamily, 3>;

qv_common::Result<ContentFamilies, CommandError> open_content(const fs::path& kupgrade, std::string_view version,
                                                              const platform::Containment& reads) {
  // Every family starts with an empty path and a closed descriptor; the loop below fills both in.
  ContentFamilies families{{{"assets", {}, {}}, {"configs", {}, {}}, {"pods", {}, {}}}};
  for (ContentFamily& content : families) {
    content.path = content_folder(kupgrade, version) / content.family;
    platform::Opened opened = reads.open(content.path, O_RDONLY | O_DIRECTORY);
    if (opened) {
      content.fd = std::move(*opened);
    } else if (!opened.error().missing()) {
      return fail(UpgradeError::ContentReadFailed(std::string(version), platform::display(content.path),
                                                  opened.error().cause));
    }
  }
  return families;
}

const ContentFamily& family_of(const ContentFamilies& families, std::string_view family) {
  // Dereferenced without a check, since callers pass only names from `families_of`, and all three
  // are in the array.
  return *std::find_if(families.begin(), families.end(),
                       [&](const ContentFamily& content) { return content.family == family; });
}

// Whether `name` in the family folder is a regular file. A link is followed
// through the containment of the reads, so that where it leads outside the
// run ends with the refusal, whether or not something is there.
qv_common::Result<bool, std::string> regular_file(const ContentFamily& folder, const std::string& name,
                                                  const platform::Containment& reads) {
  struct stat status;
  // A closed folder, or a name that cannot be stat'ed, counts as no file rather than as an error.
  if (!folder.fd || ::fstatat(folder.fd.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // Anything that is not a link is judged by its own type, so folders and other non-regular
  // entries give false.
  if (!S_ISLNK(status.st_mode)) return S_ISREG(status.st_mode);
  // `O_PATH` opens the link's target without reading it, through the containment, so a target the
  // containment refuses is an error rather than a missing file.
  platform::Opened opened = reads.open(folder.path / name, O_PATH);
  if (!opened) {
    // A dangling link counts as no file.
    if (opened.error().missing()) return false;
    return fail(std::move(opened.error().cause));
  }
  // `fstat` on the opened descriptor sees the target, so a link to a regular file counts as a
  // regular file.
  return ::fstat(opened->get(), &status) == 0 && S_ISREG(status.st_mode);
}

qv_common::Result<std::set<fs::path>, CommandError> check_content(const Spec& spec, const ContentFamilies& content,
                                                                  std::string_view version,
                                                                  const platform::Containment& reads) {
  // Every content path a writing entry uses; `check_orphans` skips these.
  std::set<fs::path> claimed;
  for (const auto& [family, map] : families_of(spec)) {
    const ContentFamily& folder = family_of(content, family);
    for (const auto& [group, variants] : *map) {
      for (const auto& [variant, action] : variants) {
        if (!needs_content(action.kind)) continue;
        // Content is looked for only under the entry's own family, so a file of the same name
        // under another family does not count.
        fs::path path = folder.path / variant;
        const auto regular = regular_file(folder, variant, reads);
        if (!regular) {
          return fail(UpgradeError::ContentReadFailed(std::string(version), platform::display(path), regular.error()));
        }
        if (!*regular) {
          return fail(UpgradeError::ContentMissing(std::string(version), entry_label(family, group, variant),
                                                   platform::display(path)));
        }
        claimed.insert(std::move(path));
      }
    }
  }
  return claimed;
}

Checked check_orphans(const ContentFamilies& content, std::string_view version, const std::set<fs::path>& claimed,
                      const platform::Containment& reads) {
  for (const ContentFamily& folder : content) {
    // A family with no folder has nothing to check.
    if (!folder.fd) continue;
    const platform::Listing listing = platform::list_folder(folder.fd);
    for (const platform::FolderEntry& entry : listing.entries) {
      fs::path path = folder.path / entry.name;
      // Claimed paths are skipped without a stat.
      if (claimed.contains(path)) continue;
      const auto regular = regular_file(folder, entry.name, reads);
      if (!regular) {
        return fail(UpgradeError::ContentReadFailed(std::string(version), platform::display(path), regular.error()));
      }
      // Only regular files, or links to them, are orphans; sub-folders and dangling links pass.
      if (*regular) {
        return fail(UpgradeError::ContentOrphan(std::string(version), platform::display(path)));
      }
    }
    // A listing error is checked only after the listed entries, so an orphan found among them is
    // reported first.
    if (listing.error != 0) {
      return fail(UpgradeError::ContentReadFailed(std::string(version), platform::display(folder.path),
                                                  std::strerror(listing.error)));
    }
  }
  return {};
}

}  // namespace

fs::path spec_path(const fs::path& kupgrade, std::string_view version) {
  // The version is joined as given: `1.10.0` gives `upgrades/1.10.0.yaml`.
  return kupgrade / "upgrades" / fmt::format("{}.yaml", version);
}

fs::path content_folder(const fs::path& kupgrade, std::string_view version) {
  return kupgrade / "upgrades" / version;
}

fs::path content_path(const fs::path& kupgrade, std::string_view version, std::string_view family,
                      std::string_view variant) {
  return content_folder(kupgrade, version) / family / variant;
}

qv_common::Result<Spec, CommandError> load_spec(const fs::path& kupgrade, std::string_view version,
                                                const platform::Containment& reads) {
  const std::string v(version);
  const fs::path path = spec_path(kupgrade, version);
  auto text = platform::read_text(path, reads);
  if (!text) return fail(UpgradeError::SpecReadFailed(v, platform::display(path), text.error()));

  // Repeated keys are allowed here so the typed reading can report its own repeated fields; other
  // repeats are caught by `check_unique_keys` after the schema check.
  auto typed_document = qv_yaml::parse_single(*text, {.reject_duplicate_keys = false});
  if (!typed_document) return fail(UpgradeError::SpecParseFailed(v, typed_document.error()));
  auto spec = spec::read_spec(*typed_document);
  if (!spec) return fail(UpgradeError::SpecParseFailed(v, spec.error().text()));
  // The schema is checked before the dynamic reading, so a schema-2 spec with repeated keys
  // reports the schema.
  if (spec->schema != kSupportedSchema) {
    return fail(UpgradeError::SpecSchemaUnsupported(v, spec->schema, kSupportedSchema));
  }

  // The dynamic reading of the same text: the same values, with repeated keys rejected.
  if (auto unique = qv_yaml::check_unique_keys(*typed_document); !unique) {
    return fail(UpgradeError::SpecParseFailed(v, unique.error()));
  }

  // A name given twice in spellings the typed reading takes as one, which
  // would keep only the later entry, is a key given twice too.
  auto entries = spec::NamedEntries::index(*typed_document);
  if (!entries) return fail(UpgradeError::SpecParseFailed(v, entries.error()));
  // The checks on the spec alone run first, in this order; the content folders are opened only
  // once they all pass.
  QV_RETURN_IF_ERROR(check_changes(*spec, *entries, version));
  QV_RETURN_IF_ERROR(check_resolved(*spec, version));
  QV_RETURN_IF_ERROR(check_groups(*spec, version));
  QV_ASSIGN_OR_RETURN(const ContentFamilies content, open_content(kupgrade, version, reads));
  // Content files are checked before orphans, since only the paths claimed here are exempt from
  // the orphan check.
  QV_ASSIGN_OR_RETURN(const std::set<fs::path> claimed, check_content(*spec, content, version, reads));
  QV_RETURN_IF_ERROR(check_orphans(content, version, claimed, reads));
  return std::move(*spec);
}

}  // namespace runtime::instance::upgrade::catalog
