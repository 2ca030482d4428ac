#pragma once

// Objects of other schemas that depend on the home schema's tables and views
// (a DBA's view, materialized view or rule over them, a function with an
// SQL-standard body, a default, a foreign key, a column of their row type):
// a migration that drops or alters those tables and views fails on them,
// and CASCADE would drop what is not the deployment's. The upgrade finds
// them before a migration changes anything and names each.

#include <string>
#include <string_view>
#include <vector>

namespace components::outside_dependents {

// The relations that `statements` drop or alter, each once, in order of
// first mention: the name after ALTER or DROP TABLE, VIEW or MATERIALIZED
// VIEW (with IF EXISTS and ONLY), bare or in double quotes. A name written
// in by format ('%I') is not one.
std::vector<std::string> altered_relations(const std::vector<std::string>& statements);

// A DO block that reads pg_catalog alone and raises an exception naming
// each object outside `schema` (and pg_toast) that depends on one of the
// tables and views of `schema` named `relations`, on a column of one, or
// on one's indexes, row type or sequences, with what it depends on, and
// saying to drop them before the migration and create them again after
// it; it does nothing when there are none. `schema` and `relations` are
// written in verbatim: names that config::name accepts and that
// altered_relations reads (letters, digits, underscores).
std::string refuse_outside_dependents_sql(std::string_view schema, const std::vector<std::string>& relations);

}  // namespace components::outside_dependents
