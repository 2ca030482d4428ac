/*
 * Replays each provider's released templates through the upgrade specs and reports where the
 * result parts from the next release. replay_all gives each provider in kReplayedProviders its own
 * temporary scratch folder and calls replay. replay seeds that folder from the oldest release that
 * serves the provider. Then, for each later release, it runs that release's upgrader through
 * apply_upgrader into a FolderStore over the scratch folder, and checks the outcome against the
 * release with compare. After a diverging hop the scratch folder is reset to the released
 * template, and one WorkBudget is shared by every provider and hop.
 */
#include "runtime/instance/upgrade/replay/replay.h"

#include <algorithm>

#include "platform/inside.h"
#include "platform/temp_dir.h"
#include "qv_yaml/parse.h"
#include "runtime/instance/upgrade/apply/apply_step.h"
#include "runtime/instance/upgrade/apply/work_budget.h"
#include "runtime/instance/upgrade/catalog.h"
#include "runtime/instance/upgrade/plan.h"
#include "runtime/instance/upgrade/replay/files.h"
#include "runtime/instance/upgrade/replay/materialize.h"
#include "runtime/instance/upgrade/store.h"

namespace runtime::instance::upgrade::replay {
namespace {

namespace fs = std::filesystem;
using core::system::exit::CommandError;
using provider::ClusterProvider;

// Two YAML documents compare by value, anything else by its uncommented lines.
bool same_content(std::string_view name, const std::string& a, const std::string& b) {
  // Identical text needs no parsing, so equal files never pay for two YAML parses.
  if (a == b) return true;
  if (name.ends_with(".yaml")) {
    const qv_yaml::ParseOptions options{.reject_duplicate_keys = true, .empty_is_null = true};
    auto left = qv_yaml::parse_single(a, options);
    // The right side is parsed only when the left one parsed; otherwise it takes the left's
    // failure, and both fall through to the line comparison.
    auto right = left ? qv_yaml::parse_single(b, options) : left;
    // With duplicate keys rejected, a YAML file that repeats a key fails to parse, so it is
    // compared by lines instead of by value.
    if (left && right) return *left == *right;
  }
  return uncommented(a) == uncommented(b);
}

// Applies one release's upgrade spec to the files in `store`. Steps run in plan order and stop at
// the first error, so the edits of earlier steps stay in the store.
qv_common::Result<void, CommandError> apply_upgrader(const Sources& sources, ClusterProvider provider,
                                                     std::string_view version, store::Store& store,
                                                     apply::WorkBudget& work) {
  // The spec and its content files come from the repository: nothing of
  // them is read from outside it.
  const platform::Containment reads(sources.kupgrade_bound());
  // A spec that cannot be loaded ends the whole replay with its error.
  QV_ASSIGN_OR_RETURN(const spec::Spec spec, catalog::load_spec(sources.kupgrade, version, reads));
  const std::vector<plan::Step> steps = plan::provider_steps(spec, provider);
  apply::PatternCache patterns;
  // Each hop for each provider is one upgrade of a kprofile: the files it
  // reads add to the command's work budget once each.
  apply::FilesRead files;
  // The context holds the pattern cache, the files read and the budget by reference, so every step
  // of this hop adds to the same three.
  const apply::EditContext edits{patterns, files, work};
  for (const plan::Step& step : steps) {
    QV_RETURN_IF_ERROR(apply::apply_step(store, sources.kupgrade, version, step, edits, reads));
  }
  return {};
}

}  // namespace

// For each section, every name present on either side is classified. Take ours {a, b} and theirs
// {b, c}: a is left over, c is missing, and only b has its contents read and compared.
std::vector<Mismatch> compare(const fs::path& upgraded, const fs::path& released, ClusterProvider provider,
                              std::string_view version) {
  std::vector<Mismatch> mismatches;
  for (std::string_view section : template_sections) {
    const std::set<std::string> ours = files_of(upgraded / section);
    const std::set<std::string> theirs = files_of(released / section);
    std::vector<std::string> names;
    // set_union needs sorted input, which std::set gives, so names come out sorted and unique and
    // mismatches are ordered by section, then by name.
    std::set_union(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(names));
    for (const std::string& name : names) {
      std::string_view reason;
      if (!theirs.contains(name)) {
        reason = kLeftOver;
      } else if (!ours.contains(name)) {
        reason = kMissing;
      } else if (!same_content(name, read(upgraded / section / name), read(released / section / name))) {
        reason = kDiffers;
      } else {
        continue;
      }
      mismatches.push_back(Mismatch{provider, std::string(version), std::string(section) + "/" + name, reason});
    }
  }
  return mismatches;
}

qv_common::Result<std::vector<Mismatch>, CommandError> replay(const Sources& sources, const Templates& templates,
                                                              ClusterProvider provider, const fs::path& scratch,
                                                              const std::optional<fs::path>& diverged,
                                                              apply::WorkBudget& work) {
  const auto& releases = templates.releases;
  const auto first = std::find_if(releases.begin(), releases.end(),
                                  [&](const Release& release) { return release.serves(provider); });
  // A provider that no release serves yields one mismatch, tagged with the newest version and an
  // empty path, instead of an error.
  if (first == releases.end()) return std::vector<Mismatch>{{provider, templates.newest, "", kServedByNone}};

  // The scratch folder starts as a copy of the oldest serving release's template for this
  // provider.
  QV_RETURN_IF_ERROR(reset(templates.folder_of(first->entry.version, provider), scratch, platform::Space::kScratch));
  store::FolderStore store(scratch, true, platform::Space::kScratch);
  std::vector<Mismatch> mismatches;
  // Hops begin with the release after the seeding one and follow the order of templates.releases.
  for (auto hop = std::next(first); hop != releases.end(); ++hop) {
    const std::string& version = hop->entry.version;
    // The upgrader runs before the serve check, so a release that drops the provider still applies
    // its upgrade before the replay stops.
    if (hop->entry.upgrader) QV_RETURN_IF_ERROR(apply_upgrader(sources, provider, version, store, work));
    // The first release that no longer serves the provider ends this provider's replay, and no
    // later release is checked.
    if (!hop->serves(provider)) {
      mismatches.push_back(Mismatch{provider, version, "", kNoLongerServed});
      break;
    }
    const fs::path released = templates.folder_of(version, provider);
    std::vector<Mismatch> found = compare(scratch, released, provider, version);
    // A matching hop leaves the scratch folder as it is, and the next upgrader builds on it.
    if (found.empty()) continue;
    mismatches.insert(mismatches.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    // The diverging upgraded state is copied out before the next reset overwrites it.
    if (diverged) {
      QV_RETURN_IF_ERROR(reset(scratch, *diverged / provider::as_str(provider) / version, platform::Space::kNamed));
    }
    // Restarting from the released template means each hop is judged on its own upgrader. One
    // faulty hop does not also make every later hop report mismatches.
    QV_RETURN_IF_ERROR(reset(released, scratch, platform::Space::kScratch));
  }
  return mismatches;
}

// An error from any provider returns at once, and the mismatches already gathered for earlier
// providers are dropped with it.
qv_common::Result<std::vector<Mismatch>, CommandError> replay_all(const Sources& sources, const Templates& templates,
                                                                  const std::optional<fs::path>& diverged) {
  std::vector<Mismatch> mismatches;
  apply::WorkBudget work;
  for (ClusterProvider provider : kReplayedProviders) {
    QV_ASSIGN_OR_RETURN(const platform::TempDir scratch, scratch_folder());
    // The provider names the folder its template is upgraded in, so a path
    // that an error names tells whose template it was.
    QV_ASSIGN_OR_RETURN(std::vector<Mismatch> found, replay(sources, templates, provider,
                                                            scratch.path() / provider::as_str(provider), diverged, work));
    // Mismatches are appended in kReplayedProviders order, one provider's block after another.
    mismatches.insert(mismatches.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  return mismatches;
}

}  // namespace runtime::instance::upgrade::replay
