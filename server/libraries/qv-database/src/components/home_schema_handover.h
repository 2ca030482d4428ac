#pragma once

// Objects of the home schema that an earlier build's upgrade, or a
// superuser's hand, left to the administrator: builds that ran the install
// as the administrator made it own the schema's relations, functions and
// types, which the upgrade, now acting as the schema's owner, could no
// longer alter. The administrator hands them to the schema's owner before
// acting as it.

#include <string>
#include <string_view>

namespace components::home_schema_handover {

// A DO block that reads pg_catalog alone and runs ALTER ... OWNER TO the
// owner of `schema` (which runs no one's code) on each relation, function,
// procedure, type and extended statistics object of the schema that
// belongs to this login or, when this login is a superuser, to any
// superuser. Sequences and indexes that belong to a table follow it; what
// belongs to any other role is left alone. `schema` is written in
// verbatim (config::name checks it).
std::string hand_objects_to_owner_sql(std::string_view schema);

}  // namespace components::home_schema_handover
