#pragma once

// What of the schema catalog a role other than the owner can remove from
// an installed home schema, and the upgrade puts back whatever the stored
// version: the policies (DROP OWNED BY qv_across_projects, which every
// deployment's across-projects login may run, drops every policy naming
// that role in the database), the trigger functions and their triggers (a
// role that held a trigger function drops it with them). The state check
// reports the first one missing.

#include <string>
#include <string_view>
#include <vector>

#include "schema/source.h"

namespace components::restored_objects {

enum class Kind { TriggerFunction, Trigger, Policy };

struct RestoredObject {
  Kind kind;
  std::string name;
  // The table of a trigger or a policy; empty for a function.
  std::string table;
  // The catalog's text that creates it.
  std::string create;
};

// The catalog's trigger functions, triggers and policies, in the order the
// catalog creates them.
std::vector<RestoredObject> restored_objects(const schema::source::SchemaSource& source);

// A DO block, run as the schema's owner in `schema`, that creates each of
// `objects` that is missing with the catalog's text; a trigger function
// that belongs to the owner but is not as the catalog's text makes it (its
// body, its search path, SECURITY DEFINER) is replaced too, so that what a
// role that held it changed does not stay.
// None without objects.
std::vector<std::string> restore_sql(std::string_view schema, const std::vector<RestoredObject>& objects);

// A DO block that raises an exception naming the first trigger or policy
// of `objects` that a table of `schema` lacks (a missing trigger function
// takes its triggers with it), and that the upgrade puts it back. A table
// that is not there is no concern of this look. Reads pg_catalog alone and
// changes nothing.
// None without objects.
std::vector<std::string> refuse_missing_sql(std::string_view schema, const std::vector<RestoredObject>& objects);

}  // namespace components::restored_objects
