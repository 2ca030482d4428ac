/*
 * Builds PL/pgSQL DO blocks that read pg_catalog for the home schema and raise an exception naming
 * the first offending item, changing nothing. Each builder passes the schema, and where needed the
 * in-project and across-projects role names, to format_template as {0}, {1} and {2}, written in
 * verbatim. The shared fragments kAllowedRoles and kRelationPrivileges are spliced into several
 * blocks. Each lookup orders its candidates and keeps one with LIMIT 1, so the message is the same
 * on every run; when nothing matches, `found` stays NULL and the block passes. The `ahead`
 * variants also count catalog objects through catalog_objects::contains_sql.
 */
#include "components/home_schema_refusals.h"

#include "components/catalog_objects.h"
#include "sqlbuilder/template.h"

namespace components::home_schema_refusals {
namespace {

using sqlbuilder::format_template;

// Copies a view into the owned strings that format_template's argument list takes.
std::string text(std::string_view view) { return std::string(view); }

// Fills `allowed` with the roles that may own the relations of the home
// schema {0} and create in it: its owner with every role that is a member
// of it, this administrator and a superuser.
constexpr const char kAllowedRoles[] =
    "SELECT coalesce(pg_catalog.array_agg(r.oid), ARRAY[]::pg_catalog.oid[]) INTO allowed "
    "FROM pg_catalog.pg_roles r JOIN pg_catalog.pg_namespace n ON n.nspname = '{0}' "
    "WHERE r.rolname = CURRENT_USER OR r.rolsuper OR pg_catalog.pg_has_role(r.oid, n.nspowner, 'MEMBER'); ";
// The privileges on each relation c of the home schema, and on each of its
// columns, as the aclexplode rows a.
constexpr const char kRelationPrivileges[] =
    "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "CROSS JOIN LATERAL (SELECT 0 AS attnum, c.relacl AS items UNION ALL SELECT attnum, attacl "
    "FROM pg_catalog.pg_attribute WHERE attrelid = c.oid AND attacl IS NOT NULL) acl "
    "CROSS JOIN LATERAL pg_catalog.aclexplode(acl.items) a ";

}  // namespace

// Looks in two steps: first whether the schema belongs to either row-level-security role, and only
// if it does not, which grantees outside `allowed` its ACL names. A USAGE grant to either of those
// two roles is exempt. Grants are grouped per grantee with the privileges in alphabetical order.
// For example, if the in-project role holds USAGE and CREATE, only CREATE remains and the message
// reads "schema qv_apiserver grants CREATE to" that role. PUBLIC has grantee 0, which finds no
// pg_roles row, so it is reported as 'PUBLIC'.
std::string refuse_schema_privileges_sql(std::string_view schema, std::string_view in_project,
                                         std::string_view across_projects) {
  // The IF found IS NULL guard lets an ownership finding take precedence over any grant finding.
  return format_template(
      std::string("DO $$ DECLARE allowed pg_catalog.oid[]; found text; BEGIN ") + kAllowedRoles +
          "SELECT pg_catalog.format('schema %s belongs to %s', n.nspname, r.rolname) INTO found "
          "FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_roles r ON r.oid = n.nspowner "
          "WHERE n.nspname = '{0}' AND r.rolname IN ('{1}', '{2}'); "
          "IF found IS NULL THEN "
          "SELECT pg_catalog.format('schema %s grants %s to %s', n.nspname, "
          "pg_catalog.string_agg(a.privilege_type, ', ' ORDER BY a.privilege_type), coalesce(g.rolname, 'PUBLIC')) "
          "INTO found FROM pg_catalog.pg_namespace n CROSS JOIN LATERAL pg_catalog.aclexplode(n.nspacl) a "
          "LEFT JOIN pg_catalog.pg_roles g ON g.oid = a.grantee "
          "WHERE n.nspname = '{0}' AND a.grantee <> ALL (allowed) "
          "AND NOT (coalesce(g.rolname IN ('{1}', '{2}'), false) AND a.privilege_type = 'USAGE') "
          "GROUP BY n.nspname, a.grantee, g.rolname ORDER BY 1 LIMIT 1; END IF; "
          "IF found IS NOT NULL THEN RAISE EXCEPTION '%; the home schema must belong to a role other than the "
          "row-level-security roles, and grant USAGE and CREATE only to its owner, a role that is a member of it, "
          "this administrator and a superuser, and USAGE alone to the row-level-security roles % and %', "
          "found, '{1}', '{2}'; END IF; END $$",
      {text(schema), text(in_project), text(across_projects)});
}

// Unions grant entries from three places: the schema, each relation of it, and each of their
// columns (attnum 0 stands for the relation itself), leaving out entries whose grantee is that
// object's owner. It adds default-privilege entries of every defining role except
// qv_across_projects. It then keeps the grantable entries held by either row-level-security role,
// grouped per place and role, e.g. "role X holds SELECT, UPDATE WITH GRANT OPTION on table
// qv_apiserver.t".
std::string refuse_grant_options_sql(std::string_view schema, std::string_view in_project,
                                     std::string_view across_projects) {
  // The WHERE on is_grantable runs before GROUP BY, so string_agg lists only the privileges that
  // carry the grant option.
  return format_template(
      std::string("DO $$ DECLARE found text; BEGIN "
                  "SELECT pg_catalog.format('role %s holds %s WITH GRANT OPTION on %s', g.rolname, "
                  "pg_catalog.string_agg(held.privilege_type, ', ' ORDER BY held.privilege_type), held.place) "
                  "INTO found FROM ("
                  "SELECT pg_catalog.pg_describe_object('pg_catalog.pg_namespace'::pg_catalog.regclass, n.oid, 0), "
                  "a.grantee, a.privilege_type, a.is_grantable FROM pg_catalog.pg_namespace n "
                  "CROSS JOIN LATERAL pg_catalog.aclexplode(n.nspacl) a "
                  "WHERE n.nspname = '{0}' AND a.grantee <> n.nspowner "
                  "UNION ALL SELECT pg_catalog.pg_describe_object('pg_catalog.pg_class'::pg_catalog.regclass, c.oid, "
                  "acl.attnum), a.grantee, a.privilege_type, a.is_grantable ") +
          kRelationPrivileges +
          "WHERE n.nspname = '{0}' AND a.grantee <> c.relowner "
          "UNION ALL SELECT pg_catalog.pg_describe_object('pg_catalog.pg_default_acl'::pg_catalog.regclass, d.oid, "
          "0), a.grantee, a.privilege_type, a.is_grantable FROM pg_catalog.pg_default_acl d "
          "CROSS JOIN LATERAL pg_catalog.aclexplode(d.defaclacl) a "
          "WHERE pg_catalog.pg_get_userbyid(d.defaclrole) <> 'qv_across_projects'"
          ") held (place, grantee, privilege_type, is_grantable) JOIN pg_catalog.pg_roles g ON g.oid = held.grantee "
          "WHERE g.rolname IN ('{1}', '{2}') AND held.is_grantable "
          "GROUP BY held.place, g.rolname ORDER BY 1 LIMIT 1; "
          "IF found IS NOT NULL THEN RAISE EXCEPTION '%; a row-level-security role may hold no privilege WITH GRANT "
          "OPTION, which each of its members could grant on to any role', found; END IF; END $$",
      {text(schema), text(in_project), text(across_projects)});
}

// Counts every pg_class row in the schema, so indexes, sequences and views as well as tables. Its
// owner must be in `allowed`: the schema's owner or a member of it, the current user, or a
// superuser.
std::string refuse_foreign_relations_sql(std::string_view schema) {
  // If the schema does not exist, `allowed` is empty and the main query also finds no rows, so the
  // block passes.
  return format_template(
      std::string("DO $$ DECLARE allowed pg_catalog.oid[]; found text; holder name; BEGIN ") + kAllowedRoles +
          "SELECT pg_catalog.pg_describe_object('pg_catalog.pg_class'::pg_catalog.regclass, c.oid, 0), r.rolname "
          "INTO found, holder FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
          "JOIN pg_catalog.pg_roles r ON r.oid = c.relowner "
          "WHERE n.nspname = '{0}' AND c.relowner <> ALL (allowed) ORDER BY 1 LIMIT 1; "
          "IF found IS NOT NULL THEN RAISE EXCEPTION '% belongs to %; a relation of the home schema % must belong "
          "to the schema''s owner, a role that is a member of it, this administrator or a superuser', "
          "found, holder, '{0}'; END IF; END $$",
      {text(schema)});
}

// Checks views and materialized views of the schema. A view whose reloptions set security_invoker
// true is exempt; a materialized view never is. A relation is reported for each row-level-security
// role that already holds any privilege on it or on one of its columns, or, when `ahead`, if the
// owner holds SELECT WITH GRANT OPTION on it or the catalog names it. For example, a plain view
// that the in-project role can read yields "view qv_apiserver.v is granted to" that role.
std::string refuse_definer_views_sql(std::string_view schema, std::string_view in_project,
                                     std::string_view across_projects, bool ahead) {
  // With `ahead` false the expression reduces to false, so only grants that exist now count.
  const std::string granted_ahead =
      ahead ? "pg_catalog.has_table_privilege(n.nspowner, c.oid, 'SELECT WITH GRANT OPTION') OR " +
                  catalog_objects::contains_sql("c.relkind::pg_catalog.text", "c.relname::pg_catalog.text")
            : "false";
  // bool_or over both role rows picks "is granted" when either role holds a privilege now, and the
  // upgrade wording otherwise.
  return format_template(
      "DO $$ DECLARE found text; BEGIN "
      "SELECT pg_catalog.format('%s %s to %s', "
      "pg_catalog.pg_describe_object('pg_catalog.pg_class'::pg_catalog.regclass, c.oid, 0), "
      "CASE WHEN pg_catalog.bool_or(granted.now) THEN 'is granted' ELSE 'would be granted by the upgrade' END, "
      "pg_catalog.string_agg(g.rolname, ' and ' ORDER BY g.rolname)) INTO found "
      "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "JOIN pg_catalog.pg_roles g ON g.rolname IN ('{1}', '{2}') "
      "CROSS JOIN LATERAL (SELECT EXISTS (SELECT FROM pg_catalog.aclexplode(c.relacl) a WHERE a.grantee = g.oid) "
      "OR EXISTS (SELECT FROM pg_catalog.pg_attribute t CROSS JOIN LATERAL pg_catalog.aclexplode(t.attacl) a "
      "WHERE t.attrelid = c.oid AND a.grantee = g.oid)) granted (now) "
      "WHERE n.nspname = '{0}' AND c.relkind IN ('v', 'm') "
      "AND NOT (c.relkind = 'v' AND EXISTS (SELECT FROM pg_catalog.pg_options_to_table(c.reloptions) o "
      "WHERE o.option_name = 'security_invoker' AND o.option_value::pg_catalog.bool)) "
      "AND (granted.now OR " +
          granted_ahead +
          ") GROUP BY c.oid ORDER BY 1 LIMIT 1; "
          "IF found IS NOT NULL THEN RAISE EXCEPTION '% without security_invoker; a view of the home schema % that "
          "the row-level-security roles read must be created WITH (security_invoker), or it reads the rows of every "
          "project with the powers of its owner', found, '{0}'; END IF; END $$",
      {text(schema), text(in_project), text(across_projects)});
}

// Finds deferrable triggers on relations that the schema's owner can write, either directly or
// through a parent in pg_inherits. The owner can write a relation if it has USAGE membership in
// the relation's owner, holds INSERT, UPDATE or DELETE on it, or holds INSERT or UPDATE on any
// column. Internal foreign-key triggers and relations in other sessions' temporary schemas are
// skipped. Internal triggers of other constraints are reported together with the constraint's
// name.
std::string refuse_deferrable_triggers_sql(std::string_view schema, bool ahead) {
  // With `ahead`, an ancestor in the home schema that contains_sql matches by kind and name also
  // counts as writable.
  const std::string handed_over =
      ahead ? " OR a.relnamespace = n.oid AND " +
                  catalog_objects::contains_sql("a.relkind::pg_catalog.text", "a.relname::pg_catalog.text")
            : "";
  // The lineage is seeded with each relation paired with itself, so direct writes count; UNION
  // drops repeated pairs. The ordering prefers the direct path over one through a parent, which
  // otherwise fills the route as " through table ...".
  return format_template(
      "DO $$ DECLARE found text; route text; owner_name name; BEGIN "
      "WITH RECURSIVE lineage (relid, ancestor) AS ("
      "SELECT DISTINCT tgrelid, tgrelid FROM pg_catalog.pg_trigger WHERE tgdeferrable "
      "UNION SELECT l.relid, i.inhparent FROM lineage l JOIN pg_catalog.pg_inherits i ON i.inhrelid = l.ancestor) "
      "SELECT pg_catalog.concat(pg_catalog.pg_describe_object('pg_catalog.pg_trigger'::pg_catalog.regclass, t.oid, 0), "
      "CASE WHEN t.tgisinternal THEN pg_catalog.format(' (the re-check of constraint %s)', k.conname) END), "
      "CASE WHEN l.ancestor <> t.tgrelid THEN ' through ' || "
      "pg_catalog.pg_describe_object('pg_catalog.pg_class'::pg_catalog.regclass, l.ancestor, 0) END, r.rolname "
      "INTO found, route, owner_name FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
      "JOIN lineage l ON l.relid = t.tgrelid JOIN pg_catalog.pg_class a ON a.oid = l.ancestor "
      "JOIN pg_catalog.pg_namespace n ON n.nspname = '{0}' JOIN pg_catalog.pg_roles r ON r.oid = n.nspowner "
      "LEFT JOIN pg_catalog.pg_constraint k ON k.oid = t.tgconstraint "
      "WHERE t.tgdeferrable AND NOT (t.tgisinternal AND coalesce(k.contype = 'f', false)) "
      "AND NOT pg_catalog.pg_is_other_temp_schema(c.relnamespace) "
      "AND (pg_catalog.pg_has_role(n.nspowner, a.relowner, 'USAGE') "
      "OR pg_catalog.has_table_privilege(n.nspowner, a.oid, 'INSERT, UPDATE, DELETE') "
      "OR pg_catalog.has_any_column_privilege(n.nspowner, a.oid, 'INSERT, UPDATE')" +
          handed_over +
          ") "
          "ORDER BY 1, l.ancestor <> t.tgrelid, 2 LIMIT 1; "
      "IF found IS NOT NULL THEN RAISE EXCEPTION '% is deferrable, and % can write its relation%; a relation that the "
      "home schema''s owner can write, itself or through a partitioned or inheritance parent, may carry no "
      "deferrable trigger but a foreign key''s: the owner''s code could defer its events until the commit of the "
      "upgrade, where they run with the powers of the administrator', found, owner_name, coalesce(route, ''); "
      "END IF; END $$",
      {text(schema)});
}

}  // namespace components::home_schema_refusals
