#include "components/outside_dependents.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "components/dependent_namespace.h"
#include "sqlbuilder/template.h"

namespace components::outside_dependents {
namespace {

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

// Takes `word`, when a blank follows it, and the blanks after it from the
// front of `text`.
bool take(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word) || text.size() == word.size() || !is_blank(text[word.size()])) return false;
  text.remove_prefix(word.size());
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return true;
}

// The object named at the front of `text`, which follows ALTER or DROP:
// empty when it names no table, view, function or index there.
std::string object_after_verb(std::string_view text) {
  take(text, "MATERIALIZED");
  if (!take(text, "TABLE") && !take(text, "VIEW") && !take(text, "FUNCTION") && !take(text, "INDEX")) return {};
  if (take(text, "IF")) take(text, "EXISTS");
  take(text, "ONLY");
  const bool quoted = text.starts_with('"');
  if (quoted) text.remove_prefix(1);
  const auto end = std::find_if_not(text.begin(), text.end(), is_name_char);
  if (quoted && (end == text.end() || *end != '"')) return {};
  return std::string(text.begin(), end);
}

void add_objects_of(std::vector<std::string>& objects, std::string_view text, bool altered_too) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at > 0 && is_name_char(text[at - 1])) continue;
    std::string_view rest = text.substr(at);
    if (!(altered_too && take(rest, "ALTER")) && !take(rest, "DROP")) continue;
    std::string name = object_after_verb(rest);
    if (!name.empty() && std::find(objects.begin(), objects.end(), name) == objects.end()) {
      objects.push_back(std::move(name));
    }
  }
}

std::vector<std::string> objects_of(const std::vector<std::string>& statements, bool altered_too) {
  std::vector<std::string> objects;
  for (const std::string& statement : statements) add_objects_of(objects, statement, altered_too);
  return objects;
}

std::string array_literal(const std::vector<std::string>& names) {
  std::string literal = "{";
  for (const std::string& name : names) literal += (literal.size() > 1 ? "," : "") + name;
  return literal + "}";
}

// The home schema h, the tables, views, functions and indexes named {1}
// there, and their parts at any depth: the object itself, a relation's
// indexes, row type, sequences and toast.
constexpr const char kParts[] =
    "home AS (SELECT n.oid FROM pg_catalog.pg_namespace n WHERE n.nspname = '{0}'), "
    "part (root_catalog, root, catalog_id, oid) AS (SELECT 'pg_catalog.pg_class'::pg_catalog.regclass, c.oid, "
    "'pg_catalog.pg_class'::pg_catalog.regclass, c.oid "
    "FROM pg_catalog.pg_class c JOIN home h ON c.relnamespace = h.oid WHERE c.relkind IN ('r', 'p', 'v', 'm', 'i') "
    "AND c.relname = ANY ('{1}'::pg_catalog.name[]) "
    "UNION ALL SELECT 'pg_catalog.pg_proc'::pg_catalog.regclass, f.oid, 'pg_catalog.pg_proc'::pg_catalog.regclass, "
    "f.oid FROM pg_catalog.pg_proc f JOIN home h ON f.pronamespace = h.oid "
    "WHERE f.proname = ANY ('{1}'::pg_catalog.name[]) "
    "UNION SELECT p.root_catalog, p.root, d.classid, d.objid FROM part p JOIN pg_catalog.pg_depend d "
    "ON d.refclassid = p.catalog_id AND d.refobjid = p.oid WHERE d.deptype IN ('i', 'a') "
    "AND d.classid IN ('pg_catalog.pg_class'::pg_catalog.regclass, 'pg_catalog.pg_type'::pg_catalog.regclass)), ";
// What depends on a part, with the relation it belongs to, when there is
// one (a view's rule names the view), and its schema, when it has one.
std::string dependents() {
  return std::string(
             "dependent (root_catalog, root, classid, objid, relation, namespace) AS (SELECT DISTINCT "
             "p.root_catalog, p.root, d.classid, d.objid, "
             "CASE d.classid WHEN 'pg_catalog.pg_rewrite'::pg_catalog.regclass THEN "
             "(SELECT r.ev_class FROM pg_catalog.pg_rewrite r WHERE r.oid = d.objid AND r.rulename = '_RETURN') "
             "END, ") +
         dependent_namespace::kOfDependent +
         " FROM part p JOIN pg_catalog.pg_depend d ON d.refclassid = p.catalog_id AND d.refobjid = p.oid "
         "WHERE d.deptype = 'n') ";
}

// Each dependent outside the home schema, described as PostgreSQL does (a
// view's rule as its view), with what it depends on, and whether the text
// `mention` (an SQL expression) names it: by its description, its own
// (a view's rule's), or its constraint's name.
std::string outside_objects(std::string_view mention) {
  return "SELECT CASE WHEN d.relation IS NOT NULL THEN "
         "pg_catalog.pg_describe_object('pg_catalog.pg_class'::pg_catalog.regclass, d.relation, 0) "
         "ELSE pg_catalog.pg_describe_object(d.classid, d.objid, 0) END AS object, "
         "pg_catalog.string_agg(DISTINCT pg_catalog.pg_describe_object(d.root_catalog, d.root, 0), ', ') AS roots, "
         "pg_catalog.bool_or(pg_catalog.strpos(" +
         std::string(mention) +
         ", pg_catalog.pg_describe_object(d.classid, d.objid, 0)) > 0 "
         "OR d.relation IS NOT NULL AND pg_catalog.strpos(" +
         std::string(mention) +
         ", pg_catalog.pg_describe_object('pg_catalog.pg_class'::pg_catalog.regclass, d.relation, 0)) > 0 "
         "OR pg_catalog.strpos(" +
         std::string(mention) +
         ", (SELECT k.conname::pg_catalog.text FROM pg_catalog.pg_constraint k WHERE d.classid = "
         "'pg_catalog.pg_constraint'::pg_catalog.regclass AND k.oid = d.objid)) > 0) AS mentioned "
         "FROM dependent d WHERE d.namespace IS DISTINCT FROM (SELECT oid FROM home) "
         "AND d.namespace IS DISTINCT FROM 'pg_toast'::pg_catalog.regnamespace GROUP BY 1";
}

// The refusal of the dependents of `objects` in `schema` that `mention`
// names, or of all of them when it names none.
std::string refusal_sql(std::string_view schema, const std::vector<std::string>& objects, std::string_view mention) {
  return sqlbuilder::format_template(
      std::string("DO $$ DECLARE found text; BEGIN WITH RECURSIVE ") + kParts + dependents() + ", outside AS (" +
          outside_objects(mention) +
          ") SELECT pg_catalog.string_agg(pg_catalog.format('%s (on %s)', object, roots), ', ' ORDER BY object) "
          "INTO found FROM outside o WHERE o.mentioned OR NOT EXISTS (SELECT FROM outside WHERE mentioned); "
          "IF found IS NOT NULL THEN RAISE EXCEPTION 'the migration of the home schema % drops or alters tables, "
          "views and functions that objects of other schemas depend on: %; drop these objects before the migration "
          "and create them again after it', '{0}', found; END IF; END $$",
      {std::string(schema), array_literal(objects)});
}

}  // namespace

std::vector<std::string> altered_objects(const std::vector<std::string>& statements) {
  return objects_of(statements, true);
}

std::vector<std::string> dropped_objects(const std::vector<std::string>& statements) {
  return objects_of(statements, false);
}

std::string refuse_outside_dependents_sql(std::string_view schema, const std::vector<std::string>& objects) {
  return refusal_sql(schema, objects, "NULL::pg_catalog.text");
}

std::string refuse_refused_dependents_sql(std::string_view schema, const std::vector<std::string>& objects,
                                          std::string_view error_setting) {
  return refusal_sql(schema, objects, "pg_catalog.current_setting('" + std::string(error_setting) + "')");
}

bool refused_for_dependents(std::string_view sqlstate) {
  return sqlstate == "2BP01" || sqlstate == "0A000" || sqlstate == "42804";
}

}  // namespace components::outside_dependents
