#pragma once

// Objects of the home schema that an earlier build's upgrade, an older
// release's administrator or a superuser's hand left to a role other than
// the schema's owner: builds that ran the install as the administrator made
// it own the schema's relations and functions, which the upgrade, now
// acting as the schema's owner, could no longer alter. The administrator
// hands them to the schema's owner before acting as it: the objects that
// the schema catalog itself defines there, and nothing else.
//
// The hand-over takes a catalog object (by name and kind: a table, view,
// statistics object, or a trigger function in plpgsql or sql) from this
// login, a superuser or a member of the schema's owner, and runs ALTER ...
// OWNER TO the owner (which runs no one's code). It leaves alone a member
// of an extension, a function in another language or that returns no
// trigger, an object that something outside the schema depends on (a
// trigger, view, default, foreign key or column of another schema's table,
// or anything that names no schema, such as a publication), or that depends
// on one of its indexes, types or sequences: handed over, the owner could
// change what runs there, in other sessions, with their powers; and what
// belongs to any other role. Indexes and sequences follow their tables.
// `schema` is written in verbatim (config::name checks it).

#include <string>
#include <string_view>

namespace components::home_schema_handover {

// A DO block that reads pg_catalog alone and hands the owner of `schema`
// each object it takes. When this login is no superuser and cannot take
// over such an object (it has not the privileges of the role it belongs
// to), it raises an exception naming each of them, and hands over nothing.
// The exception ends with the GRANT of those roles to this login, which
// lets it take them over, when none is a superuser, this login inherits the
// privileges of its roles and none of them is a member of this login (the
// GRANT would close a circle); otherwise with "run the upgrade as <role> or
// as a superuser" for one role, "run the upgrade as a superuser" for more
// or for a superuser.
std::string hand_objects_to_owner_sql(std::string_view schema);
// The same look, and the same exception, handing nothing over.
std::string refuse_objects_not_taken_over_sql(std::string_view schema);
// A DO block that reads pg_catalog alone and raises an exception naming
// each object of `schema` that will not be the owner's after the hand-over
// and that the upgrade must alter as the owner, with its role and why the
// hand-over leaves it: a relation on which the owner holds no privilege at
// all, which the upgrade's GRANT ... ON ALL TABLES fails on (a relation the
// catalog does not define included); and, when `migrating`, every catalog
// object but the system table, since a migration drops and creates again
// every view, trigger function, statistics object and index of the catalog
// and alters its tables.
std::string refuse_objects_left_sql(std::string_view schema, bool migrating);

}  // namespace components::home_schema_handover
