#include "components/restored_objects.h"

#include <cassert>
#include <cctype>
#include <optional>

#include "sqlbuilder/template.h"

namespace components::restored_objects {
namespace {

constexpr std::string_view kFunction = "CREATE OR REPLACE FUNCTION ";
constexpr std::string_view kTrigger = "CREATE TRIGGER ";
constexpr std::string_view kPolicy = "CREATE POLICY ";
// The tag that quotes each catalog text inside the DO blocks; no catalog
// text holds it.
constexpr std::string_view kQuote = "$qv_restored$";

// The name that follows the first `marker` in `text`: word characters.
std::string name_after(std::string_view text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  assert(at != std::string_view::npos);
  std::size_t end = at + marker.size();
  while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
  return std::string(text.substr(at + marker.size(), end - at - marker.size()));
}

std::optional<RestoredObject> restored(const std::string& text) {
  if (text.starts_with(kFunction)) return RestoredObject{Kind::TriggerFunction, name_after(text, kFunction), "", text};
  if (text.starts_with(kTrigger)) {
    return RestoredObject{Kind::Trigger, name_after(text, kTrigger), name_after(text, " ON "), text};
  }
  if (text.starts_with(kPolicy)) {
    return RestoredObject{Kind::Policy, name_after(text, kPolicy), name_after(text, " ON "), text};
  }
  return std::nullopt;
}

std::string quoted(std::string_view text) {
  assert(text.find(kQuote) == std::string_view::npos);
  return std::string(kQuote) + std::string(text) + std::string(kQuote);
}

// The body of a function's text, between its first two "$$": what
// pg_proc.prosrc holds.
std::string body_of(std::string_view create) {
  const std::size_t open = create.find("$$");
  const std::size_t close = create.find("$$", open + 2);
  assert(open != std::string_view::npos && close != std::string_view::npos);
  return std::string(create.substr(open + 2, close - open - 2));
}

std::string_view kind_of(Kind kind) {
  switch (kind) {
    case Kind::TriggerFunction:
      return "function";
    case Kind::Trigger:
      return "trigger";
    case Kind::Policy:
      return "policy";
  }
  return "";
}

// The objects as the rows e (n, kind, relation, name, body), n counting
// from 1 in list order, with the home schema h (oid, nspowner) {0}.
std::string objects_sql(std::string_view schema, const std::vector<RestoredObject>& objects) {
  std::string rows;
  for (std::size_t n = 0; n < objects.size(); ++n) {
    const RestoredObject& object = objects[n];
    if (!rows.empty()) rows += ", ";
    rows += "(" + std::to_string(n + 1) + ", '" + std::string(kind_of(object.kind)) + "', '" + object.table + "', '" +
            object.name + "', " +
            (object.kind == Kind::TriggerFunction ? quoted(body_of(object.create)) : "NULL::pg_catalog.text") + ")";
  }
  return sqlbuilder::format_template(
      "(VALUES {1}) e (n, kind, relation, name, body) "
      "CROSS JOIN (SELECT oid, nspowner FROM pg_catalog.pg_namespace WHERE nspname = '{0}') h ",
      {std::string(schema), rows});
}

// Whether h holds the table e.relation, the trigger or policy e, or the
// function e without arguments, `matching` narrowing the function further.
std::string present_sql(std::string_view matching) {
  return "CASE e.kind WHEN 'function' THEN EXISTS (SELECT FROM pg_catalog.pg_proc p WHERE p.pronamespace = h.oid "
         "AND p.proname = e.name AND p.pronargs = 0" +
         std::string(matching) +
         ") WHEN 'trigger' THEN EXISTS (SELECT FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c "
         "ON c.oid = t.tgrelid WHERE c.relnamespace = h.oid AND c.relname = e.relation AND t.tgname = e.name) "
         "ELSE EXISTS (SELECT FROM pg_catalog.pg_policy y JOIN pg_catalog.pg_class c ON c.oid = y.polrelid "
         "WHERE c.relnamespace = h.oid AND c.relname = e.relation AND y.polname = e.name) END";
}

}  // namespace

std::vector<RestoredObject> restored_objects(const schema::source::SchemaSource& source) {
  std::vector<RestoredObject> objects;
  for (const schema::source::Derived& trigger : source.triggers()) {
    for (const std::string& text : trigger.create) {
      if (auto object = restored(text)) objects.push_back(std::move(*object));
    }
  }
  for (const std::string& text : source.rls()) {
    if (auto object = restored(text)) objects.push_back(std::move(*object));
  }
  return objects;
}

// A function of the owner's stands when its body is the catalog's, it
// runs as whoever calls it, and its search path is the one the catalog's
// text sets (SET search_path FROM CURRENT, in the call as the owner). One
// of another role's stays: the owner could not replace it.
std::vector<std::string> restore_sql(std::string_view schema, const std::vector<RestoredObject>& objects) {
  if (objects.empty()) return {};
  std::string creates;
  for (const RestoredObject& object : objects) {
    if (!creates.empty()) creates += ", ";
    creates += quoted(object.create);
  }
  return {"DO $qv_restore$ DECLARE creates pg_catalog.text[] := ARRAY[" + creates +
          "]; item record; BEGIN FOR item IN SELECT e.n FROM " + objects_sql(schema, objects) + "WHERE NOT " +
          present_sql(" AND (p.proowner <> h.nspowner OR p.prosrc = e.body AND NOT p.prosecdef AND p.proconfig "
                      "IS NOT DISTINCT FROM ARRAY['search_path=' OPERATOR(pg_catalog.||) "
                      "pg_catalog.current_setting('search_path')])") +
          " ORDER BY e.n LOOP EXECUTE creates[item.n]; END LOOP; END $qv_restore$"};
}

// A missing function takes its triggers with it, and they are named.
std::vector<std::string> refuse_missing_sql(std::string_view schema, const std::vector<RestoredObject>& objects) {
  if (objects.empty()) return {};
  return {"DO $$ DECLARE found text; BEGIN SELECT pg_catalog.format('%s %s on table %s.%s', e.kind, e.name, '" +
          std::string(schema) + "', e.relation) INTO found FROM " + objects_sql(schema, objects) +
          "WHERE e.kind <> 'function' AND EXISTS (SELECT FROM pg_catalog.pg_class c WHERE c.relnamespace = h.oid "
          "AND c.relname = e.relation) AND NOT " +
          present_sql("") +
          " ORDER BY e.n LIMIT 1; IF found IS NOT NULL THEN RAISE EXCEPTION '% is missing; the upgrade puts back the "
          "schema catalog''s trigger functions, triggers and policies that are missing', found; END IF; END $$"};
}

}  // namespace components::restored_objects
