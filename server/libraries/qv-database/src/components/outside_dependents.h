#pragma once

// Objects of other schemas that depend on the home schema's tables, views
// and functions (a DBA's view, materialized view or rule over a table, a
// function with an SQL-standard body, a default, a foreign key, a column of
// a table's row type, a trigger that runs one of the functions): a
// migration that drops or alters what they use fails on them, and CASCADE
// would drop what is not the deployment's. The upgrade finds them before a
// migration changes anything and names each.

#include <string>
#include <string_view>
#include <vector>

namespace components::outside_dependents {

// The tables, views and functions that `statements` drop or alter, each
// name once, in order of first mention: the name after ALTER or DROP
// TABLE, VIEW, MATERIALIZED VIEW or FUNCTION (with IF EXISTS and ONLY),
// bare or in double quotes. A name written in by format ('%I') is none.
std::vector<std::string> altered_objects(const std::vector<std::string>& statements);

// A DO block that reads pg_catalog alone and raises an exception naming
// each object outside `schema` (and pg_toast) that depends on one of the
// tables, views and functions of `schema` named `objects`, on a column of
// one, or on a table's indexes, row type or sequences, with what it depends
// on, and saying to drop them before the migration and create them again
// after it; it does nothing when there are none. `schema` and `objects`
// are written in verbatim: names that config::name accepts and that
// altered_objects reads (letters, digits, underscores).
std::string refuse_outside_dependents_sql(std::string_view schema, const std::vector<std::string>& objects);

}  // namespace components::outside_dependents
