#pragma once

// Event triggers, which fire on the upgrade's own DDL (the hand-over's ALTER
// ... OWNER TO, the making of each call's function in pg_temp) and run their
// functions with the administrator's powers. Such a function resolves its
// unqualified names through its own search path, when it sets one, and
// otherwise through the administrator's: pg_catalog, then the session's
// emptied pg_temp, which finds nothing of anyone else's. A schema on its own
// path that a lesser role can create in lets that role plant a function or
// an operator that matches better than pg_catalog's (format(text, text,
// name), ||(text, name)), or a table, and run it as the administrator.

#include <string>
#include <string_view>

namespace components::event_triggers {

// A DO block that reads pg_catalog alone and raises an exception naming an
// event trigger that is not disabled, whatever its event and tags, when
// its function's own search path names a schema (other than pg_catalog and
// pg_temp; "$user" is this administrator) that a lesser role can create in,
// or that does not exist and that such a role can create in the database;
// or when the function belongs to a role (no superuser) that a lesser role
// is a member of, and could be replaced. The lesser roles are the owner of
// `schema`, every role that is a member at any depth of the RLS role
// `in_project` or `across_projects` (a serving login, or a role that can act
// as one; superusers and this administrator aside) and PUBLIC; PostgreSQL
// answers who can create where (has_schema_privilege, which counts the
// owner's membership of pg_database_owner, has_database_privilege). The
// exception gives the safe pin, search_path = pg_catalog, pg_temp, with
// qualified names. Names are written in verbatim (config::name checks them).
std::string refuse_unsafe_event_triggers_sql(std::string_view schema, std::string_view in_project,
                                             std::string_view across_projects);

}  // namespace components::event_triggers
