#pragma once

// The looks at the home schema itself that the upgrade takes after its
// grants, and provisioning on a prepared schema: who may use it and create
// in it, who owns its relations, which views the row-level-security roles
// read, and grant options of those roles; and, after the upgrade's grants,
// the deferrable triggers that its owner's writes could queue. Each text is a DO block that
// raises an exception naming what it found, reads pg_catalog alone and
// changes nothing; names are written in verbatim (config::name checks them).

#include <string>
#include <string_view>

namespace components::home_schema_refusals {

// Raises an exception naming a role, or PUBLIC, that holds USAGE or CREATE
// on `schema`, unless it is the schema's owner, a role that is a member of
// it, this administrator or a superuser, or one of the RLS roles holding
// USAGE alone: it could read the names of the schema, or plant a table or
// a function there that the deployment's sessions would find. Raises one
// when an RLS role owns the schema: every serving login would.
std::string refuse_schema_privileges_sql(std::string_view schema, std::string_view in_project,
                                         std::string_view across_projects);
// Raises an exception naming an RLS role and what it holds WITH GRANT
// OPTION: on `schema`, on a relation or a column of it, or through default
// privileges of this database. Every serving login could grant it on to
// any role, PUBLIC included. What an owner holds on what it owns is left to
// the looks at owners. The default privileges of qv_across_projects, which any
// of its members may set, reach only what that role creates (nothing):
// they are not looked at.
std::string refuse_grant_options_sql(std::string_view schema, std::string_view in_project,
                                     std::string_view across_projects);
// Raises an exception naming a relation of `schema` and its owner unless
// that is the schema's owner, a role that is a member of it, this
// administrator or a superuser: the members of another owner (the serving
// logins, when it is an RLS role) could turn row-level security off,
// replace the relation or grant it on.
std::string refuse_foreign_relations_sql(std::string_view schema);
// Raises an exception naming a view (or a materialized view) of `schema`
// granted to an RLS role that does not read as whoever queries it
// (security_invoker): it reads its tables with its owner's powers, which
// see every project. `ahead` of the upgrade's grants, also one that they
// will grant: one that the schema's owner may grant SELECT on, or a view of
// the schema catalog's, which the hand-over gives the owner.
std::string refuse_definer_views_sql(std::string_view schema, std::string_view in_project,
                                     std::string_view across_projects, bool ahead);

// Raises an exception naming a deferrable trigger, and the ancestor it is
// written through when that is not its own relation, on a relation of this
// database that the owner of `schema` can write, itself or through a
// partitioned or inheritance parent at any depth: owns, is a member of its
// owner, or holds INSERT, UPDATE or DELETE on it or a column. Internal
// triggers count too (the re-check of a deferrable UNIQUE, PRIMARY KEY or
// EXCLUDE constraint evaluates the index expressions as whoever fires it);
// only those PostgreSQL made for a foreign key, which run pg_catalog's
// functions as the table's owner, pass. The owner's code, run by the
// upgrade, could set the constraints deferred while its last call fires
// what it deferred, and write such a relation: the event would fire at the
// caller's commit, as the administrator, and nothing in SQL lists pending
// events. Temporary tables of other sessions are out of this session's
// reach; the owner's own are dropped by the upgrade, which PostgreSQL
// refuses while they hold pending events. `ahead` of the hand-over, a
// relation of the schema catalog's in `schema` counts as the owner's too.
std::string refuse_deferrable_triggers_sql(std::string_view schema, bool ahead);

}  // namespace components::home_schema_refusals
