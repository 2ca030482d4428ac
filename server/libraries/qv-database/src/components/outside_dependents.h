#pragma once

// Objects of other schemas that depend on the home schema's tables, views,
// functions and indexes (a DBA's view, materialized view or rule over a
// table, a function with an SQL-standard body, a default, a foreign key, a
// column of a table's row type, a trigger that runs one of the functions):
// a migration that drops what they use, or alters it under them, fails on
// them, and CASCADE would drop what is not the deployment's. PostgreSQL
// refuses to drop any object with such a dependent, so the upgrade names
// the dependents of what a migration drops before it changes anything;
// whether an ALTER stands in their way PostgreSQL decides as the step
// runs, and the upgrade names those that it refuses for.

#include <string>
#include <string_view>
#include <vector>

namespace components::outside_dependents {

// The tables, views, functions and indexes that `statements` drop or
// alter, each name once, in order of first mention: the name after ALTER or
// DROP TABLE, VIEW, MATERIALIZED VIEW, FUNCTION or INDEX (with IF EXISTS and
// ONLY), bare or in double quotes. A name written in by format ('%I') is
// none.
std::vector<std::string> altered_objects(const std::vector<std::string>& statements);
// The same for DROP alone: the objects that `statements` drop whole.
std::vector<std::string> dropped_objects(const std::vector<std::string>& statements);

// A DO block that reads pg_catalog alone and raises an exception naming
// each object outside `schema` (and pg_toast) that depends on one of the
// tables, views, functions and indexes of `schema` named `objects`, on a
// column of one, or on a table's indexes, row type or sequences, with what
// it depends on, and saying to drop them before the migration and create
// them again after it; it does nothing when there are none. `schema` and
// `objects` are written in verbatim: names that config::name accepts and
// that altered_objects reads (letters, digits, underscores).
std::string refuse_outside_dependents_sql(std::string_view schema, const std::vector<std::string>& objects);
// The same for a step that PostgreSQL refused, the text of its error in the
// transaction-local setting `error_setting`: of those dependents, it names
// the ones that the error names (by their description, their view's, or a
// constraint's name, which PostgreSQL words in the session's language as
// pg_describe_object does), or all of them when the error names none.
std::string refuse_refused_dependents_sql(std::string_view schema, const std::vector<std::string>& objects,
                                          std::string_view error_setting);

// The refusals of a step's statements that its dependents cause:
// dependent_objects_still_exist (a DROP, a DROP COLUMN or DROP CONSTRAINT),
// feature_not_supported (an ALTER COLUMN ... TYPE under a view, rule,
// trigger or policy) and datatype_mismatch (a foreign key that cannot hold
// across a new column type).
bool refused_for_dependents(std::string_view sqlstate);

}  // namespace components::outside_dependents
