#pragma once

// Objects of the home schema that an earlier build's upgrade, an older
// release's administrator or a superuser's hand left to a role other than
// the schema's owner: builds that ran the install as the administrator made
// it own the schema's relations and functions, which the upgrade, now
// acting as the schema's owner, could no longer alter. The administrator
// hands them to the schema's owner before acting as it: the objects that
// the schema catalog itself defines there, and nothing else.

#include <string>
#include <string_view>

namespace components::home_schema_handover {

// A DO block that reads pg_catalog alone and runs ALTER ... OWNER TO the
// owner of `schema` (which runs no one's code) on each table, view, trigger
// function and statistics object of the schema that the catalog defines
// (components/catalog_objects.h), by name and kind, when it belongs to
// this login, a superuser or a member of the schema's owner. It leaves
// alone a member of an extension, a function in a language other than
// plpgsql and sql, and an object that something outside the schema depends
// on (a trigger, view, default, foreign key or column of another schema's
// table, or anything that names no schema), or that depends on one of its
// indexes, types or sequences: handed over, the owner could change what
// runs there, in other sessions, with their powers. Indexes and sequences
// follow their tables. When this login is no superuser and cannot take
// over such an object (it has not the privileges of the role it belongs
// to), it raises an exception naming each of them, and hands over nothing.
// The exception ends with the GRANT of those roles to this login, which
// lets it take them over, when none is a superuser and this login inherits
// the privileges of its roles; otherwise with "run the upgrade as a
// superuser".
// `schema` is written in verbatim (config::name checks it).
std::string hand_objects_to_owner_sql(std::string_view schema);

}  // namespace components::home_schema_handover
