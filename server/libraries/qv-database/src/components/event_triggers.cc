#include "components/event_triggers.h"

#include "sqlbuilder/template.h"

namespace components::event_triggers {
namespace {

// The lesser roles, by the name that has_schema_privilege takes ('public'
// for PUBLIC) and the name a refusal shows: the owner of the home schema
// {0}, the members at any depth of the RLS roles {1} and {2} that are no
// superuser and not this administrator, and PUBLIC.
constexpr const char kLesserRoles[] =
    "lesser (rolname, shown) AS (SELECT r.rolname, r.rolname::pg_catalog.text FROM pg_catalog.pg_namespace n "
    "JOIN pg_catalog.pg_roles r ON r.oid = n.nspowner WHERE n.nspname = '{0}' "
    "UNION SELECT r.rolname, r.rolname::pg_catalog.text FROM pg_catalog.pg_roles r "
    "JOIN pg_catalog.pg_roles rls ON rls.rolname IN ('{1}', '{2}') "
    "WHERE pg_catalog.pg_has_role(r.oid, rls.oid, 'MEMBER') AND NOT r.rolsuper AND r.rolname <> CURRENT_USER "
    "UNION SELECT 'public', 'PUBLIC'), ";
// Each event trigger that fires, with its function and the search path the
// function sets for itself (none when it sets none).
constexpr const char kTriggers[] =
    "fired (evtname, function, proowner, path) AS (SELECT e.evtname, e.evtfoid::pg_catalog.regprocedure, "
    "p.proowner, (SELECT pg_catalog.substr(c, 13) FROM pg_catalog.unnest(p.proconfig) c "
    "WHERE c LIKE 'search_path=%') FROM pg_catalog.pg_event_trigger e "
    "JOIN pg_catalog.pg_proc p ON p.oid = e.evtfoid WHERE e.evtenabled <> 'D'), ";
// The schemas on each such path, unquoted; "$user" is this administrator.
constexpr const char kSearched[] =
    "searched (evtname, function, path, nspname) AS (SELECT f.evtname, f.function, f.path, "
    "CASE WHEN s.item IN ('$user', '\"$user\"') THEN CURRENT_USER::pg_catalog.text "
    "WHEN s.item LIKE '\"%\"' THEN pg_catalog.replace(pg_catalog.substr(s.item, 2, pg_catalog.length(s.item) - 2), "
    "'\"\"', '\"') ELSE s.item END FROM fired f "
    "CROSS JOIN LATERAL pg_catalog.string_to_table(f.path, ',') raw (item) "
    "CROSS JOIN LATERAL (SELECT pg_catalog.btrim(raw.item)) s (item) WHERE f.path IS NOT NULL), ";
// What a lesser role can do through a trigger: create in a schema on its
// function's path (or create that schema, when it is missing), or replace
// the function, which belongs to a role it can act as.
constexpr const char kReaches[] =
    "reach (evtname, function, what) AS ("
    "SELECT s.evtname, s.function, pg_catalog.format('searches schema %s (search_path = %s), %s%s', s.nspname, "
    "s.path, "
    "CASE WHEN n.oid IS NULL THEN pg_catalog.format('which does not exist and which %s can create in database %s', "
    "l.shown, pg_catalog.current_database()) ELSE pg_catalog.format('in which %s can create', l.shown) END, "
    "': a function, operator or table planted there would run or be written with those powers') "
    "FROM searched s LEFT JOIN pg_catalog.pg_namespace n ON n.nspname = s.nspname CROSS JOIN lesser l "
    "WHERE s.nspname NOT IN ('pg_catalog', 'pg_temp') AND CASE WHEN n.oid IS NULL "
    "THEN pg_catalog.has_database_privilege(l.rolname, pg_catalog.current_database(), 'CREATE') "
    "ELSE pg_catalog.has_schema_privilege(l.rolname, n.oid, 'CREATE') END "
    "UNION ALL SELECT f.evtname, f.function, pg_catalog.format('belongs to %s%s, which can replace it', o.rolname, "
    "CASE WHEN l.rolname <> o.rolname THEN pg_catalog.format(', which %s can act as', l.shown) END) "
    "FROM fired f JOIN pg_catalog.pg_roles o ON o.oid = f.proowner "
    "JOIN lesser l ON l.rolname <> 'public' WHERE NOT o.rolsuper AND pg_catalog.pg_has_role(l.rolname, o.oid, 'MEMBER')) ";

}  // namespace

std::string refuse_unsafe_event_triggers_sql(std::string_view schema, std::string_view in_project,
                                             std::string_view across_projects) {
  return sqlbuilder::format_template(
      std::string("DO $$ DECLARE trigger_name name; function_name text; found text; BEGIN "
                  "IF NOT EXISTS (SELECT FROM pg_catalog.pg_event_trigger WHERE evtenabled <> 'D') THEN RETURN; "
                  "END IF; WITH ") +
          kLesserRoles + kTriggers + kSearched + kReaches +
          "SELECT r.evtname, r.function::pg_catalog.text, r.what INTO trigger_name, function_name, found FROM reach r "
          "ORDER BY r.evtname, r.what LIMIT 1; "
          "IF found IS NOT NULL THEN RAISE EXCEPTION 'event trigger % fires on the upgrade''s own statements with the "
          "powers of the administrator, and its function % %; an event trigger''s function must belong to a superuser and search "
          "only schemas that the home schema''s owner %, the serving logins and PUBLIC cannot create in: ALTER "
          "FUNCTION % SET search_path = pg_catalog, pg_temp, and qualify every other name it uses with a schema "
          "that only administrators can create in', trigger_name, function_name, found, "
          "(SELECT r.rolname FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_roles r ON r.oid = n.nspowner "
          "WHERE n.nspname = '{0}'), function_name; END IF; END $$",
      {std::string(schema), std::string(in_project), std::string(across_projects)});
}

}  // namespace components::event_triggers
