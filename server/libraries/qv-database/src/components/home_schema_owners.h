#pragma once

// Who may own the home schema and what it holds. They belong to the
// deployment's owner (or were left to an administrator or a superuser):
// a role that owns one of them can replace it, point a function's search
// path elsewhere or drop it with what depends on it, so a role that a
// serving login or another deployment can act as must own none of them.
// The upgrade looks before its first change (what the owner's code does
// in the upgrade it could do as well after it); preflight and the state
// check make the same look.

#include <string>
#include <string_view>
#include <vector>

namespace components::home_schema_owners {

// A DO block that raises an exception naming the first of `schema` and
// the objects in it, of any kind (relations, routines, types, operators,
// collations, conversions, text search objects, statistics), that belongs
// to a role unfit to own it, with that role and why:
// - qv_across_projects, whose privileges the owner and across-projects
//   logins of every deployment hold;
// - for an object, a role that the schema's owner is a member of (the
//   row-level-security roles and qv_across_projects are): its other
//   members act as it;
// - one of `rls_roles` (the deployment's row-level-security roles, as far
//   as the caller knows them);
// - a role that a login other than itself can act as (SET ROLE), unless
//   that login is a superuser or has CREATEROLE (which can make itself a
//   member of any other role anyway); for the schema's owner only a login
//   that also reaches, not through the owner, qv_across_projects, one of
//   `rls_roles` or a role the owner is a member of counts: a serving login
//   or another deployment's login, where a member of the owner alone is
//   one of its administrators.
// Reads pg_catalog alone (its callers set a search path of pg_catalog,
// then pg_temp) and changes nothing; a schema that does not exist passes.
// Names are written in verbatim (config::name checks them).
std::string refuse_unfit_owners_sql(std::string_view schema, const std::vector<std::string>& rls_roles);

// The looks at owners that the upgrade makes before its first change, and
// preflight and the state check make alike:
// refuse_unfit_owners_sql, then that qv_across_projects holds nothing
// (sql::refuse_across_projects_group_holdings_sql).
std::vector<std::string> owner_looks(std::string_view schema, const std::vector<std::string>& rls_roles);

}  // namespace components::home_schema_owners
