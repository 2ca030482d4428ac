/*
 * Reads a spec's YAML into a typed Spec. read_spec takes the required schema and the optional
 * family maps. read_family nests read_map twice, groups then variants, and reads each variant with
 * read_action. An action is either a sequence whose first item names the kind, or a mapping tagged
 * by "action". Only modify carries a payload: its operation list, read by read_operations.
 * read_probe instead keeps the raw "changes" value without reading any operations.
 */
#include <array>

#include "runtime/instance/upgrade/spec/read.h"
#include "runtime/instance/upgrade/spec/tagged_enum.h"

namespace runtime::instance::upgrade::spec {
namespace {

namespace read = qv_yaml::read;
using qv_yaml::Value;

constexpr std::array<std::string_view, 1> kChangesField = {"changes"};

// The payload of a modify action: `changes`, other keys ignored.
ReadResult<std::vector<Operation>> read_modify_fields(const qv_yaml::Mapping& entries, qv_yaml::Mark mark) {
  const read::RecordShape shape{kChangesField, read::UnknownKeys::kIgnore};
  std::vector<Operation> changes;
  // Keys other than "changes" are ignored, so a modify mapping may carry extra fields.
  QV_ASSIGN_OR_RETURN(const std::vector<bool> given,
                      read::read_record(entries, shape, [&](std::size_t, const Value& v) {
                        return read::assign(changes, read_operations(v));
                      }));
  // A modify action without "changes" fails at the action node's mark.
  if (!given[0]) return qv_common::fail(read::missing_field("changes", mark));
  return changes;
}

// The payload of the five actions without fields: no key at all. A tag in
// any entry is named before the entry itself, as for operations.
qv_common::Result<void, ReadError> read_bare_fields(const qv_yaml::Mapping& entries) {
  // Tags on keys and values are checked before the record reader, so a tagged stray key reports
  // its tag before being reported as unknown.
  for (const auto& [key, value] : entries) {
    QV_RETURN_IF_ERROR(read::check_untagged(key));
    QV_RETURN_IF_ERROR(read::check_untagged(value));
  }
  // An empty field list with unknown keys rejected means any key at all fails.
  const read::RecordShape shape{{}, read::UnknownKeys::kReject};
  QV_RETURN_IF_ERROR(read::read_record(entries, shape, [](std::size_t, const Value&) { return std::nullopt; }));
  return {};
}

// The sequence form: ["delete"] has rest 0 and is accepted, while ["delete", x] fails as length 1
// against 0. ["modify", ops] needs exactly one more item, and a bare ["modify"] fails as length 0.
ReadResult<Action> action_from_sequence(const Value& node) {
  const qv_yaml::Sequence& items = node.as_sequence();
  for (const Value& item : items) QV_RETURN_IF_ERROR(read::check_untagged(item));
  // An empty sequence names no kind, so it is reported as a missing "action" field.
  if (items.empty()) return qv_common::fail(read::missing_field("action", node.mark()));
  QV_ASSIGN_OR_RETURN(const std::size_t variant, detail::read_variant(items.front(), kActionNames));
  Action action{static_cast<ActionKind>(variant), {}};
  const std::size_t rest = items.size() - 1;
  if (action.kind != ActionKind::kModify) {
    if (rest > 0) return qv_common::fail(read::invalid_length(rest, read::elements_in_sequence(0), node.mark()));
    return action;
  }
  if (rest == 0) return qv_common::fail(read::invalid_length(0, "struct Modify with 1 element", node.mark()));
  if (rest > 1) return qv_common::fail(read::invalid_length(rest, read::elements_in_sequence(1), node.mark()));
  QV_ASSIGN_OR_RETURN(action.changes, read_operations(items[1]));
  return action;
}

// A group or variant name: one file name, so that no step reaches outside
// its family folder.
ReadResult<std::string> read_file_name(const Value& key) {
  QV_ASSIGN_OR_RETURN(std::string name, read::scalar_text(key));
  // The two-character view keeps the NUL byte in the set, because a plain "/\0" literal would end
  // at the NUL. "a/b" is rejected, while "..a" is accepted.
  const bool separator = name.find_first_of(std::string_view("/\0", 2)) != std::string::npos;
  if (name.empty() || name == "." || name == ".." || separator) {
    return qv_common::fail(read::invalid_value(read::describe(Value(name)), "a file name", key.mark()));
  }
  return name;
}

// A map from file names; written with nothing after its colon it reads as an
// empty map, while an explicit null is no map.
template <typename Map, typename ReadEntry>
ReadResult<Map> read_map(const Value& node, ReadEntry read_entry) {
  Map map;
  if (node.is_empty_null()) return map;
  if (!node.is_mapping()) return qv_common::fail(read::invalid_type(node, "a map"));
  for (const auto& [key, value] : node.as_mapping()) {
    QV_ASSIGN_OR_RETURN(std::string name, read_file_name(key));
    QV_ASSIGN_OR_RETURN(auto entry, read_entry(value));
    // Names that read as the same text, such as 123 and '123', are both read and checked, and the
    // later entry is kept.
    map.insert_or_assign(std::move(name), std::move(entry));
  }
  return map;
}

ReadResult<FamilyMap> read_family(const Value& node) {
  return read_map<FamilyMap>(node, [](const Value& group) { return read_map<GroupMap>(group, read_action); });
}

ReadResult<Resolved> read_resolved(const Value& node) {
  Resolved resolved;
  if (node.is_empty_null()) return resolved;
  if (!node.is_mapping()) return qv_common::fail(read::invalid_type(node, "struct Resolved"));
  // Unlike the spec's top level, resolved rejects unknown keys.
  const read::RecordShape resolved_shape{kResolvedFields, read::UnknownKeys::kReject};
  QV_RETURN_IF_ERROR(read::read_record(node.as_mapping(), resolved_shape,
                                       [&](std::size_t, const Value& v) {
                                         // The callback ignores the field index: every field given
                                         // is read as a family into resolved.configs.
                                         return read::assign(resolved.configs, read_family(v));
                                       }));
  return resolved;
}

}  // namespace

ReadResult<Action> read_action(const Value& node) {
  if (node.is_sequence()) return action_from_sequence(node);
  // Anything that is neither a sequence nor a mapping is no action.
  if (!node.is_mapping()) return qv_common::fail(read::invalid_type(node, "internally tagged enum Action"));
  QV_ASSIGN_OR_RETURN(const detail::TaggedContent content,
                      detail::read_tagged_mapping(node, "action", kActionNames, detail::FieldTags::kLeaveToRecord));
  Action action{static_cast<ActionKind>(content.variant), {}};
  if (action.kind == ActionKind::kModify) {
    // Bare kinds go through read_bare_fields, so a field on, say, "delete" fails instead of being
    // dropped.
    QV_ASSIGN_OR_RETURN(action.changes, read_modify_fields(content.fields, node.mark()));
  } else {
    QV_RETURN_IF_ERROR(read_bare_fields(content.fields));
  }
  return action;
}

ReadResult<Spec> read_spec(const Value& document) {
  if (!document.is_mapping()) return qv_common::fail(read::invalid_type(document, "struct Spec"));
  const read::RecordShape shape{kSpecFields, read::UnknownKeys::kIgnore};
  Spec spec;
  QV_ASSIGN_OR_RETURN(const std::vector<bool> given,
                      read::read_record(document.as_mapping(), shape,
                                        [&](std::size_t field, const Value& v) -> std::optional<ReadError> {
                                          // Indices follow kSpecFields: 0 schema, 1 to 3 the
                                          // families, and anything after that is resolved.
                                          switch (field) {
                                            case 0: return read::assign(spec.schema, read::u32(v));
                                            case 1: return read::assign(spec.assets, read_family(v));
                                            case 2: return read::assign(spec.configs, read_family(v));
                                            case 3: return read::assign(spec.pods, read_family(v));
                                            default: return read::assign(spec.resolved, read_resolved(v));
                                          }
                                        }));
  // Only schema is required; absent families and resolved keep their default empty values.
  if (!given[0]) return qv_common::fail(read::missing_field("schema", document.mark()));
  return spec;
}

ReadResult<Probe> read_probe(const Value& entry) {
  const read::RecordShape shape{kChangesField, read::UnknownKeys::kIgnore};
  Probe probe;
  QV_RETURN_IF_ERROR(read::read_record(entry.as_mapping(), shape, [&](std::size_t, const Value& v) {
    // A null "changes" leaves the probe's changes unset, and any other value is kept as written.
    if (!v.is_null()) probe.changes = v;
    return std::optional<ReadError>();
  }));
  return probe;
}

}  // namespace runtime::instance::upgrade::spec
