#pragma once

// The objects that the schema catalog itself defines in the home schema, by
// kind and name: the tables, views, trigger functions and extended
// statistics of the current schema and of the frozen version-4 schema, from
// which a migration starts. Indexes follow their tables. What the upgrade
// hands to the schema's owner is chosen among these alone.

#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace components::catalog_objects {

enum class Kind { Table, View, TriggerFunction, Statistics };

struct CatalogObject {
  Kind kind;
  std::string name;

  friend auto operator<=>(const CatalogObject&, const CatalogObject&) = default;
};

// Each object once, ordered by kind and name; read from the catalog once.
const std::vector<CatalogObject>& catalog_objects();

// The objects as the rows of a VALUES list of (kind, name): the kind as
// pg_class's relkind for tables ('r') and views ('v'), 'f' for a trigger
// function and 's' for statistics.
std::string values_sql(const std::vector<CatalogObject>& objects);
// An SQL condition: the SQL text expressions `kind` (as values_sql writes
// kinds) and `name` are those of one of the catalog's objects.
std::string contains_sql(std::string_view kind, std::string_view name);

}  // namespace components::catalog_objects
