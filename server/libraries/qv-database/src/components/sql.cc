/*
 * Builds the SQL text that provisioning and the upgrade send to the database: mostly PL/pgSQL DO
 * blocks that look a role or schema up in the catalogs and raise an exception naming the first
 * thing that breaks a rule, and statements that create roles and schemas and grant memberships and
 * privileges only where they are missing. Each builder fills a template with format_template,
 * where {0}, {1} and so on take the arguments in order. The fragment constants are joined in by
 * plain concatenation, so each must fit the query it lands in and use the aliases that query gives
 * (d, r, here, other, a). Only execute_batch_tx_with_secrets touches a connection. It leases one
 * session, opens a transaction, sets the catalog-only search path and each secret, runs the
 * statements in order and commits. Before it reports an error, it scrubs every secret value out of
 * it.
 */
#include "components/sql.h"

#include "connection/pg_connection_ext.h"
#include "connection/scrub.h"
#include "connection/transaction.h"
#include "sqlbuilder/template.h"

namespace components::sql {
namespace {

using sqlbuilder::format_template;

// Copies a view into an owning string, so that views can go into format_template's argument
// vectors and be joined with +.
std::string text(std::string_view view) { return std::string(view); }

// The rows of pg_shdepend (cluster-wide) that name the role r, with the
// current database as here and the database of the object as other.
constexpr const char kDependenciesOfRole[] =
    "FROM pg_shdepend d JOIN pg_roles r ON r.oid = d.refobjid "
    "CROSS JOIN (SELECT oid FROM pg_database WHERE datname = current_database()) here "
    "LEFT JOIN pg_database other ON other.oid = d.dbid ";
// What such a row says the role does: "owns table public.t", "holds a
// privilege on an object of database x". Objects of other databases cannot
// be described from here.
constexpr const char kDependencyPlace[] =
    "concat_ws(' ', CASE d.deptype WHEN 'o' THEN 'owns' WHEN 'r' THEN 'is named in' "
    "ELSE 'holds a privilege on' END, CASE WHEN d.dbid IN (0, here.oid) "
    "THEN coalesce(pg_describe_object(d.classid, d.objid, d.objsubid), 'an object') "
    "ELSE 'an object of database ' || coalesce(other.datname::text, d.dbid::text) END)";
// A privilege row on a database that gives the role nothing but CONNECT and
// TEMPORARY there: neither lets it create or read anything of another role.
constexpr const char kOnlyDatabaseAccess[] =
    "(d.deptype = 'a' AND d.classid = 'pg_database'::regclass AND NOT EXISTS (SELECT FROM pg_database db "
    "CROSS JOIN LATERAL aclexplode(db.datacl) x WHERE db.oid = d.objid AND x.grantee = d.refobjid "
    "AND x.privilege_type NOT IN ('CONNECT', 'TEMPORARY')))";

// A row d of pg_shdepend on an entry of default privileges that
// qv_across_projects owns (of this database or another): they decide only
// what the objects that role creates grant, and it may own none. Any of its
// members may set them (ALTER DEFAULT PRIVILEGES FOR ROLE qv_across_projects),
// so they refuse nothing.
constexpr const char kGroupsOwnDefaultPrivileges[] =
    "(d.classid = 'pg_default_acl'::regclass AND EXISTS (SELECT FROM pg_shdepend o JOIN pg_roles g "
    "ON g.oid = o.refobjid WHERE o.dbid = d.dbid AND o.classid = d.classid AND o.objid = d.objid "
    "AND o.deptype = 'o' AND g.rolname = 'qv_across_projects'))";

// Fills `allowed` with the roles inside the deployment that may own and
// create in the home schema: the administrator, a superuser, and the owner
// {1} with every role that is a member of it. Ends before the statement's
// semicolon, so a caller may add roles.
constexpr const char kAllowedRoles[] =
    "SELECT coalesce(array_agg(r.oid), ARRAY[]::oid[]) INTO allowed FROM pg_roles r "
    "WHERE r.rolname = current_user OR r.rolsuper "
    "OR EXISTS (SELECT FROM pg_roles o WHERE o.rolname = '{1}' AND pg_has_role(r.oid, o.oid, 'MEMBER'))";
// Whether the privilege of the aclexplode row a is one that the RLS roles
// may hold on a relation of the home schema, or be given by default
// privileges: rows to read and write, and a sequence to use (`kind`, a
// relkind or a defaclobjtype, is 'S' for a sequence). TRUNCATE passes
// row-level security by, TRIGGER runs a function as whoever writes next,
// and REFERENCES lets a key elsewhere hold rows in place.
std::string row_privilege(std::string_view kind) {
  // The result is wrapped in parentheses so that a caller can put NOT in front of it. Inside, AND
  // binds tighter than OR, so USAGE passes only when kind is 'S'. For example,
  // row_privilege("c.relkind") accepts SELECT on any relation, but USAGE only on a sequence. The
  // caller's aclexplode row must be aliased a.
  return "(a.privilege_type IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE') OR " + text(kind) +
         " = 'S' AND a.privilege_type = 'USAGE')";
}

// Any failing step returns its error at once without reaching the commit. A secret that is set can
// therefore only affect statements of this same transaction.
qv_common::Result<void, connection::Error> run_transaction(connection::Connection& connection,
                                                           const std::vector<std::string>& statements,
                                                           const std::vector<Secret>& secrets) {
  // The transaction is begun first so that the search path and the secrets set below belong to it.
  QV_ASSIGN_OR_RETURN(connection::Transaction transaction, connection::Transaction::begin(connection));
  // Unqualified names in the statements, such as pg_roles or format, resolve in pg_catalog first.
  // An object of the same name in a schema that another role can create in does not answer for
  // them.
  QV_RETURN_IF_ERROR(connection.execute_script(kCatalogOnlySearchPath));
  // The secrets are set before any statement, because statements read them back by name. For
  // example, create_owner_role_sql reads the password with current_setting('{1}'), so the password
  // never appears in the statement text.
  for (const auto& [name, value] : secrets) QV_RETURN_IF_ERROR(connection::set_local_secret(connection, name, value));
  // The statements run in list order, and the first failure stops the batch.
  QV_RETURN_IF_ERROR(connection::execute_batch(connection, statements));
  return transaction.commit();
}

}  // namespace

// Returns a DO block that passes when `role` does not exist. Otherwise it raises when the role, or
// any role it reaches through membership, has a forbidden attribute or ADMIN OPTION, or is one of
// the three server-file roles. It also raises when the role is a direct member of any role other
// than the group, and that exception is allowed only for `across_projects`.
std::string refuse_privileged_role_sql(std::string_view role, std::string_view across_projects) {
  // pg_has_role(role, r, 'MEMBER') includes the role itself, so the first query sees it too. LOGIN
  // counts only for the role itself. Ordering by rolname <> '{0}' puts the role itself before any
  // reached role. For example, a role x that reaches y, where y has CREATEDB, raises "role x is a
  // member of y, which has CREATEDB". A reached server-file role with no attributes takes the
  // third branch.
  return format_template(
      "DO $$ DECLARE holder name; powers text; "
      "rule text := 'a row-level-security role must not have LOGIN, nor hold, directly or through a role it is a "
      "member of, any of SUPERUSER, BYPASSRLS, CREATEROLE, CREATEDB, REPLICATION and ADMIN OPTION, nor be a member of "
      "pg_execute_server_program, pg_read_server_files or pg_write_server_files'; "
      "memberships text := 'a row-level-security role must be a member of no role but, for the across-projects role "
      "{1}, {2}'; BEGIN "
      "IF EXISTS (SELECT FROM pg_roles WHERE rolname = '{0}') THEN "
      "SELECT rolname, holds INTO holder, powers FROM (SELECT r.rolname, concat_ws(', ', "
      "CASE WHEN r.rolcanlogin AND r.rolname = '{0}' THEN 'LOGIN' END, "
      "CASE WHEN r.rolsuper THEN 'SUPERUSER' END, CASE WHEN r.rolbypassrls THEN 'BYPASSRLS' END, "
      "CASE WHEN r.rolcreaterole THEN 'CREATEROLE' END, CASE WHEN r.rolcreatedb THEN 'CREATEDB' END, "
      "CASE WHEN r.rolreplication THEN 'REPLICATION' END, "
      "(SELECT 'ADMIN OPTION on ' || string_agg(g.rolname, ', ' ORDER BY g.rolname) FROM pg_auth_members m "
      "JOIN pg_roles g ON g.oid = m.roleid WHERE m.member = r.oid AND m.admin_option)) AS holds "
      "FROM pg_roles r WHERE pg_has_role('{0}', r.oid, 'MEMBER')) reached "
      "WHERE holds <> '' OR rolname IN ('pg_execute_server_program', 'pg_read_server_files', 'pg_write_server_files') "
      "ORDER BY rolname <> '{0}', rolname LIMIT 1; "
      "IF holder = '{0}' THEN RAISE EXCEPTION 'role % has %; %', '{0}', powers, rule; "
      "ELSIF powers <> '' THEN RAISE EXCEPTION 'role % is a member of %, which has %; %', '{0}', holder, powers, rule; "
      "ELSIF holder IS NOT NULL THEN RAISE EXCEPTION 'role % is a member of %; %', '{0}', holder, rule; "
      "END IF; "
      "SELECT g.rolname INTO holder FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member "
      "JOIN pg_roles g ON g.oid = m.roleid WHERE r.rolname = '{0}' AND NOT (r.rolname = '{1}' AND g.rolname = '{2}') "
      "ORDER BY g.rolname LIMIT 1; "
      "IF holder IS NOT NULL THEN RAISE EXCEPTION 'role % is a member of %; %', '{0}', holder, memberships; "
      "END IF; END IF; END $$",
      {text(role), text(across_projects), text(kAcrossProjectsGroup)});
}

// Returns a DO block that raises when an existing in-project role reaches the across-projects role
// or the group at any depth, since pg_has_role counts indirect membership. When both are reached,
// the alphabetically first is named. A role that does not exist passes.
std::string refuse_in_project_membership_sql(std::string_view in_project, std::string_view across_projects) {
  return format_template(
      "DO $$ DECLARE holder name; BEGIN "
      "IF EXISTS (SELECT FROM pg_roles WHERE rolname = '{0}') THEN "
      "SELECT rolname INTO holder FROM pg_roles WHERE rolname IN ('{1}', '{2}') AND pg_has_role('{0}', oid, 'MEMBER') "
      "ORDER BY rolname LIMIT 1; "
      "IF holder IS NOT NULL THEN RAISE EXCEPTION 'role % is a member of %; the in-project role must be a member "
      "neither of the across-projects role % nor of %, which see every project', '{0}', holder, '{1}', '{2}'; "
      "END IF; END IF; END $$",
      {text(in_project), text(across_projects), text(kAcrossProjectsGroup)});
}

// Returns a DO block that raises when an existing `role` has a pg_shdepend row outside the home
// schema, or has a direct member that looks like another deployment's owner. Dependencies are
// checked first; members are checked only when no dependency was found.
std::string refuse_shared_role_sql(std::string_view role, std::string_view schema) {
  // object_schema gives each dependency the schema it lies in, and NULL for objects of other
  // databases or objects with no schema. IS DISTINCT FROM therefore lets those NULL rows through
  // as offending. Two kinds of row are skipped: the row for CONNECT and TEMPORARY alone on this
  // database (shared catalog, dbid 0, objid here.oid), and the group's own default privileges.
  // Schema rows sort first because false orders before true. For example, a role that owns table
  // other.t raises "... it owns table other.t; ...".
  return format_template(
      std::string("DO $$ DECLARE place text; BEGIN "
                  "IF EXISTS (SELECT FROM pg_roles WHERE rolname = '{0}') THEN SELECT ") +
          kDependencyPlace + " INTO place " + kDependenciesOfRole +
          "CROSS JOIN LATERAL (SELECT CASE WHEN d.dbid <> here.oid THEN NULL "
          "WHEN d.classid = 'pg_namespace'::regclass THEN (SELECT nspname FROM pg_namespace WHERE oid = d.objid) "
          "WHEN d.classid = 'pg_policy'::regclass THEN (SELECT n.nspname FROM pg_policy p JOIN pg_class c "
          "ON c.oid = p.polrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE p.oid = d.objid) "
          "WHEN d.classid = 'pg_default_acl'::regclass THEN (SELECT n.nspname FROM pg_default_acl a JOIN pg_namespace "
          "n ON n.oid = a.defaclnamespace WHERE a.oid = d.objid) "
          "ELSE (pg_identify_object(d.classid, d.objid, d.objsubid)).schema END AS nspname) object_schema "
          "WHERE d.refclassid = 'pg_authid'::regclass AND r.rolname = '{0}' "
          "AND object_schema.nspname IS DISTINCT FROM '{1}' "
          "AND NOT (d.dbid = 0 AND d.objid = here.oid AND " +
          kOnlyDatabaseAccess + ") AND NOT " + kGroupsOwnDefaultPrivileges +
          " "
          "ORDER BY d.classid <> 'pg_namespace'::regclass, 1 LIMIT 1; "
          // Provisioning makes each deployment's owner a direct member of
          // both its RLS roles and of qv_across_projects. A direct member
          // (not by ADMIN OPTION) that owns a schema other than this home
          // schema and reaches qv_across_projects through another role is
          // taken for another deployment's owner. A serving login belongs
          // to one RLS role, and an in-project one never reaches
          // qv_across_projects; an administrator holds ADMIN OPTION, and the
          // one running this is no other deployment's owner whatever it
          // owns or belongs to. Members at any depth would take in the
          // administrators of the owner.
          "IF place IS NULL THEN SELECT format('has the member %s, which owns %s', r.rolname, "
          "CASE WHEN d.dbid = here.oid THEN pg_describe_object(d.classid, d.objid, 0) "
          "ELSE 'a schema of database ' || coalesce(other.datname::text, d.dbid::text) END) INTO place " +
          kDependenciesOfRole +
          "JOIN pg_auth_members m ON m.member = r.oid JOIN pg_roles g ON g.oid = m.roleid "
          "WHERE d.refclassid = 'pg_authid'::regclass AND g.rolname = '{0}' AND NOT m.admin_option "
          "AND r.rolname <> current_user "
          "AND d.classid = 'pg_namespace'::regclass AND d.deptype = 'o' "
          "AND (d.dbid <> here.oid OR d.objid IS DISTINCT FROM (SELECT oid FROM pg_namespace WHERE nspname = '{1}')) "
          "AND EXISTS (SELECT FROM pg_auth_members o JOIN pg_roles x ON x.rolname = '{2}' WHERE o.member = r.oid "
          "AND o.roleid <> g.oid AND NOT o.admin_option AND (o.roleid = x.oid OR pg_has_role(o.roleid, x.oid, "
          "'MEMBER'))) "
          "ORDER BY d.dbid <> here.oid, 1 LIMIT 1; END IF; "
          "IF place IS NOT NULL THEN RAISE EXCEPTION 'role % already serves another deployment: it %; an existing "
          "in-project or across-projects role may own, hold privileges on and be named in policies of objects of the "
          "home schema % of this database alone, hold nothing but CONNECT and TEMPORARY on this database, and have no "
          "direct member that is another deployment''s owner: one that owns another schema and reaches % through "
          "another role', "
          "'{0}', place, '{1}', '{2}'; "
          "END IF; END IF; END $$",
      {text(role), text(schema), text(kAcrossProjectsGroup)});
}

// Returns a DO block that raises on the alphabetically first thing the group role has in the
// cluster. It passes only being named in policies, CONNECT and TEMPORARY alone on any database,
// and default-privilege entries the group itself owns. Unlike refuse_shared_role_sql,
// kOnlyDatabaseAccess is not tied here to the current database. A group that does not exist
// passes.
std::string refuse_across_projects_group_holdings_sql() {
  return format_template(
      std::string("DO $$ DECLARE place text; BEGIN "
                  "IF EXISTS (SELECT FROM pg_roles WHERE rolname = '{0}') THEN SELECT ") +
          kDependencyPlace + " INTO place " + kDependenciesOfRole +
          "WHERE d.refclassid = 'pg_authid'::regclass AND r.rolname = '{0}' "
          "AND NOT (d.deptype = 'r' AND d.classid = 'pg_policy'::regclass) AND NOT " +
          kOnlyDatabaseAccess + " AND NOT " + kGroupsOwnDefaultPrivileges +
          " ORDER BY 1 LIMIT 1; "
          "IF place IS NOT NULL THEN RAISE EXCEPTION 'role % %; the group role %, which the policies of every "
          "deployment name and whose privileges the owner and the across-projects logins of every deployment hold, "
          "may be named in policies and hold CONNECT and TEMPORARY on databases, and nothing else', "
          "'{0}', place, '{0}'; "
          "END IF; END IF; END $$",
      {text(kAcrossProjectsGroup)});
}

// Returns a DO block that raises when a role named like the schema exists and is neither the owner
// nor one of the two row-level-security roles. Sessions of such a role would find the home schema
// first on their search path.
std::string refuse_schema_named_after_role_sql(std::string_view schema, std::string_view owner,
                                               std::string_view in_project, std::string_view across_projects) {
  return format_template(
      "DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '{0}' AND rolname NOT IN ('{1}', '{2}', '{3}')) "
      "THEN RAISE EXCEPTION 'schema % has the name of the existing role %, whose sessions search the schema of their "
      "own name first; the home schema may share its name only with the owner % or a row-level-security role "
      "(% or %)', '{0}', '{0}', '{1}', '{2}', '{3}'; END IF; END $$",
      {text(schema), text(owner), text(in_project), text(across_projects)});
}

// Returns a DO block that checks three things in order: who owns the schema, who owns each object
// in it across the listed catalogs, and who holds CREATE on it. Each check names the first role
// outside `allowed`. For a schema that does not exist, every query finds no row and the block
// passes, which is how a new schema is accepted.
std::string refuse_foreign_schema_sql(std::string_view schema, std::string_view owner) {
  // In `allowed`, pg_has_role(r, owner, 'MEMBER') counts the owner itself. A CREATE grant to
  // PUBLIC has grantee 0, which no pg_roles row matches. The LEFT JOIN then gives NULL, and the
  // block reports 'PUBLIC'. Since no role has oid 0, 0 <> ALL (allowed) holds, so such a grant
  // always raises.
  return format_template(
      std::string("DO $$ DECLARE allowed oid[]; holder name; found text; "
                  "rule text := 'the home schema must be new, or it and its objects must belong to, and CREATE on "
                  "it be held only by, the owner {1}, a role that is a member of it, this administrator or a "
                  "superuser'; BEGIN ") +
          kAllowedRoles +
          "; "
          "SELECT r.rolname INTO holder FROM pg_namespace n JOIN pg_roles r ON r.oid = n.nspowner "
          "WHERE n.nspname = '{0}' AND r.oid <> ALL (allowed); "
          "IF holder IS NOT NULL THEN RAISE EXCEPTION 'schema % already exists and belongs to %; %', '{0}', holder, "
          "rule; "
          "END IF; "
          "SELECT pg_describe_object(o.catalog, o.oid, 0), r.rolname INTO found, holder FROM ("
          "SELECT 'pg_class'::regclass, oid, relowner, relnamespace FROM pg_class "
          "UNION ALL SELECT 'pg_proc'::regclass, oid, proowner, pronamespace FROM pg_proc "
          "UNION ALL SELECT 'pg_type'::regclass, oid, typowner, typnamespace FROM pg_type "
          "UNION ALL SELECT 'pg_operator'::regclass, oid, oprowner, oprnamespace FROM pg_operator "
          "UNION ALL SELECT 'pg_opclass'::regclass, oid, opcowner, opcnamespace FROM pg_opclass "
          "UNION ALL SELECT 'pg_opfamily'::regclass, oid, opfowner, opfnamespace FROM pg_opfamily "
          "UNION ALL SELECT 'pg_collation'::regclass, oid, collowner, collnamespace FROM pg_collation "
          "UNION ALL SELECT 'pg_conversion'::regclass, oid, conowner, connamespace FROM pg_conversion "
          "UNION ALL SELECT 'pg_ts_dict'::regclass, oid, dictowner, dictnamespace FROM pg_ts_dict "
          "UNION ALL SELECT 'pg_ts_config'::regclass, oid, cfgowner, cfgnamespace FROM pg_ts_config "
          "UNION ALL SELECT 'pg_statistic_ext'::regclass, oid, stxowner, stxnamespace FROM pg_statistic_ext"
          ") o (catalog, oid, owner, namespace) JOIN pg_namespace n ON n.oid = o.namespace "
          "JOIN pg_roles r ON r.oid = o.owner WHERE n.nspname = '{0}' AND o.owner <> ALL (allowed) "
          "ORDER BY 1 LIMIT 1; "
          "IF found IS NOT NULL THEN RAISE EXCEPTION 'schema % holds %, which belongs to %; %', '{0}', found, holder, "
          "rule; END IF; "
          "SELECT coalesce(r.rolname, 'PUBLIC') INTO holder FROM pg_namespace n CROSS JOIN LATERAL "
          "aclexplode(n.nspacl) a "
          "LEFT JOIN pg_roles r ON r.oid = a.grantee WHERE n.nspname = '{0}' AND a.privilege_type = 'CREATE' "
          "AND a.grantee <> ALL (allowed) ORDER BY 1 LIMIT 1; "
          "IF holder IS NOT NULL THEN RAISE EXCEPTION 'schema % grants CREATE to %; %', '{0}', holder, rule; "
          "END IF; END $$",
      {text(schema), text(owner)});
}

// Returns a DO block that widens `allowed` with the two row-level-security roles by adding an OR
// to kAllowedRoles' WHERE. That is why kAllowedRoles ends before its semicolon. The block then
// checks USAGE grants on the schema, and default-privilege entries for tables and sequences in the
// schema or database-wide from the owner or current_user, and for schemas database-wide from the
// owner.
std::string refuse_schema_grants_sql(std::string_view schema, std::string_view owner, std::string_view in_project,
                                     std::string_view across_projects) {
  // For default privileges, an entry fails when its grantee is outside `allowed`, or when it gives
  // an RLS role something row_privilege rejects. Only the failing privileges reach string_agg. For
  // example, if the home schema's defaults grant an RLS role SELECT and TRUNCATE on tables, the
  // message says "grant TRUNCATE on new tables to" that role. Entries for functions and types are
  // not looked at, and neither are the group's own entries.
  return format_template(
      std::string(
          "DO $$ DECLARE allowed oid[]; found text; "
          "rule text := 'nothing of the home schema may reach a role outside the deployment: USAGE on it, and the "
          "default privileges on tables, sequences and schemas in it or of the owner {1} and this administrator, may "
          "go only to the owner, a role that is a member of it, this administrator, a superuser and the "
          "row-level-security roles {2} and {3}, and to these two only as SELECT, INSERT, UPDATE and DELETE on tables "
          "and USAGE, SELECT and UPDATE on sequences'; BEGIN ") +
          kAllowedRoles + " OR r.rolname IN ('{2}', '{3}'); " +
          "SELECT coalesce(r.rolname, 'PUBLIC') INTO found FROM pg_namespace n CROSS JOIN LATERAL aclexplode(n.nspacl) "
          "a "
          "LEFT JOIN pg_roles r ON r.oid = a.grantee WHERE n.nspname = '{0}' AND a.privilege_type = 'USAGE' "
          "AND a.grantee <> ALL (allowed) ORDER BY 1 LIMIT 1; "
          "IF found IS NOT NULL THEN RAISE EXCEPTION 'schema % grants USAGE to %; %', '{0}', found, rule; END IF; "
          "SELECT format('the default privileges of %s %s grant %s on %s to %s', creator.rolname, "
          "CASE WHEN d.defaclnamespace = 0 THEN 'in the whole database' ELSE 'in it' END, "
          "string_agg(a.privilege_type, ', ' ORDER BY a.privilege_type), "
          "CASE d.defaclobjtype WHEN 'r' THEN 'new tables' WHEN 'S' THEN 'new sequences' ELSE 'new schemas' END, "
          "coalesce(g.rolname, 'PUBLIC')) INTO found "
          "FROM pg_default_acl d JOIN pg_roles creator ON creator.oid = d.defaclrole "
          "LEFT JOIN pg_namespace n ON n.oid = d.defaclnamespace CROSS JOIN LATERAL aclexplode(d.defaclacl) a "
          "LEFT JOIN pg_roles g ON g.oid = a.grantee "
          "WHERE (a.grantee <> ALL (allowed) OR g.rolname IN ('{2}', '{3}') AND NOT " +
          row_privilege("d.defaclobjtype") +
          ") "
          "AND (d.defaclobjtype IN ('r', 'S') AND (n.nspname = '{0}' "
          "OR d.defaclnamespace = 0 AND creator.rolname IN ('{1}', current_user)) "
          "OR d.defaclobjtype = 'n' AND d.defaclnamespace = 0 AND creator.rolname = '{1}') "
          "AND creator.rolname <> '" + std::string(kAcrossProjectsGroup) + "' "
          "GROUP BY d.oid, creator.rolname, a.grantee, g.rolname ORDER BY 1 LIMIT 1; "
          "IF found IS NOT NULL THEN RAISE EXCEPTION 'schema %: %; %', '{0}', found, rule; END IF; END $$",
      {text(schema), text(owner), text(in_project), text(across_projects)});
}

// Returns a DO block that checks each relation of the schema, using its table ACL (attnum 0) and
// each column ACL. Any grantee other than the relation's owner or the schema's owner must be an
// RLS role holding only what row_privilege allows. PUBLIC has no pg_roles row, so g.rolname is
// NULL and PUBLIC always offends. A NULL relacl, meaning default privileges, gives no rows because
// aclexplode is strict. pg_describe_object with a nonzero attnum names the column, as in "column c
// of table s.t".
std::string refuse_outside_relation_grants_sql(std::string_view schema, std::string_view in_project,
                                               std::string_view across_projects) {
  return format_template(
      "DO $$ DECLARE found text; BEGIN "
      "SELECT format('%s grants %s to %s', pg_describe_object('pg_class'::regclass, c.oid, acl.attnum), "
      "string_agg(a.privilege_type, ', ' ORDER BY a.privilege_type), coalesce(g.rolname, 'PUBLIC')) INTO found "
      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "CROSS JOIN LATERAL (SELECT 0 AS attnum, c.relacl AS items UNION ALL SELECT attnum, attacl FROM pg_attribute "
      "WHERE attrelid = c.oid AND attacl IS NOT NULL) acl CROSS JOIN LATERAL aclexplode(acl.items) a "
      "LEFT JOIN pg_roles g ON g.oid = a.grantee "
      "WHERE n.nspname = '{0}' AND a.grantee NOT IN (c.relowner, n.nspowner) "
      "AND (g.rolname IS NULL OR g.rolname NOT IN ('{1}', '{2}') OR NOT " +
          row_privilege("c.relkind") +
          ") "
          "GROUP BY c.oid, acl.attnum, a.grantee, g.rolname ORDER BY 1 LIMIT 1; "
          "IF found IS NOT NULL THEN RAISE EXCEPTION '%; a relation of the home schema % may grant privileges only to "
          "its own owner, the owner of the schema and the row-level-security roles % and %, and these two only SELECT, "
          "INSERT, UPDATE and DELETE, and USAGE on a sequence', found, '{0}', '{1}', '{2}'; "
          "END IF; END $$",
      {text(schema), text(in_project), text(across_projects)});
}

// Returns a DO block that raises when the schema does not exist, or when session_user is neither a
// member of its owner nor a superuser. It then checks TEMPORARY on the database: first for
// current_user, and, unless current_user is a superuser, also for the owner. Only the first role
// found lacking is named.
std::string refuse_acting_as_schema_owner_sql(std::string_view schema) {
  return format_template(
      "DO $$ DECLARE owner name; lacking name; BEGIN "
      "SELECT r.rolname INTO owner FROM pg_namespace n JOIN pg_roles r ON r.oid = n.nspowner WHERE n.nspname = '{0}'; "
      "IF owner IS NULL THEN RAISE EXCEPTION 'schema % does not exist; provision it before the upgrade', '{0}'; "
      "END IF; "
      "IF NOT (pg_has_role(session_user, owner, 'MEMBER') OR (SELECT rolsuper FROM pg_roles WHERE rolname = "
      "session_user)) THEN RAISE EXCEPTION 'the upgrade runs everything in the home schema % as its owner %, and % "
      "is neither a member of % nor a superuser; GRANT % TO %, or run the upgrade as %', "
      "'{0}', owner, session_user, owner, owner, session_user, owner; END IF; "
      "IF NOT has_database_privilege(current_user, current_database(), 'TEMPORARY') THEN lacking := current_user; "
      "ELSIF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) "
      "AND NOT has_database_privilege(owner, current_database(), 'TEMPORARY') THEN lacking := owner; END IF; "
      "IF lacking IS NOT NULL THEN RAISE EXCEPTION 'the upgrade runs everything in the home schema % as its owner % "
      "through a function of the owner''s in this session''s temporary schema, and % lacks TEMPORARY on database %; "
      "GRANT TEMPORARY ON DATABASE % TO %', '{0}', owner, lacking, current_database(), current_database(), lacking; "
      "END IF; "
      "END $$",
      {text(schema)});
}

// Returns a DO block in which `steps` goes into the message as it stands, in place of {1}. Every
// catalog name is qualified with pg_catalog. If the schema is missing, owner stays NULL.
// has_database_privilege is strict, so it then returns NULL, the IF is not taken, and nothing is
// raised. quote_ident makes the suggested GRANT ready to paste.
std::string refuse_owner_without_temporary_sql(std::string_view schema, std::string_view steps) {
  return format_template(
      "DO $$ DECLARE owner name; BEGIN "
      "SELECT r.rolname INTO owner FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_roles r ON r.oid = n.nspowner "
      "WHERE n.nspname = '{0}'; "
      "IF NOT pg_catalog.has_database_privilege(owner, pg_catalog.current_database(), 'TEMPORARY') THEN "
      "RAISE EXCEPTION 'the migration of the home schema % creates a temporary table as its owner % in {1}, "
      "and % lacks TEMPORARY on database %; GRANT TEMPORARY ON DATABASE % TO %', '{0}', owner, owner, "
      "pg_catalog.current_database(), pg_catalog.quote_ident(pg_catalog.current_database()), "
      "pg_catalog.quote_ident(owner); END IF; END $$",
      {text(schema), text(steps)});
}

// Returns a DO block that creates the owner as a login role, with the password read from the
// setting `password_setting`. A non-superuser grants the new role to itself, so that later
// membership checks on the owner pass. If the role already exists, a superuser leaves it with a
// warning. A member of the role resets the password, with only a warning when that is refused.
// Anyone else raises.
std::string create_owner_role_sql(std::string_view owner, std::string_view password_setting) {
  return format_template(
      "DO $$ BEGIN EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', '{0}', current_setting('{1}')); "
      "IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN "
      "EXECUTE format('GRANT %I TO CURRENT_USER', '{0}'); END IF; "
      "EXCEPTION WHEN duplicate_object OR unique_violation THEN "
      "IF (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN "
      "RAISE WARNING 'role % already exists; leaving it untouched (its password is not converged)', '{0}'; "
      "ELSIF pg_has_role(current_user, '{0}', 'MEMBER') THEN "
      "BEGIN EXECUTE format('ALTER ROLE %I WITH PASSWORD %L', '{0}', current_setting('{1}')); "
      "EXCEPTION WHEN insufficient_privilege THEN "
      "RAISE WARNING 'role % already exists and is not alterable by %: %; continuing with its existing password', "
      "'{0}', current_user, SQLERRM; END; "
      "ELSE RAISE EXCEPTION 'role % already exists and was not provisioned by %; to adopt a pre-created role, "
      "GRANT it to this admin first', '{0}', current_user; END IF; END $$",
      {text(owner), text(password_setting)});
}

// With IF NOT EXISTS, a schema that already exists is left as it is and keeps its current owner.
std::string create_schema_sql(std::string_view schema, std::string_view owner) {
  return format_template("CREATE SCHEMA IF NOT EXISTS \"{0}\" AUTHORIZATION \"{1}\"", {text(schema), text(owner)});
}

// Creates the group role only when pg_roles lacks it. The exception handler covers another session
// creating it between that check and CREATE ROLE, so concurrent runs do not fail.
std::string create_across_projects_group_sql(std::string_view group) {
  return format_template(
      "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '{0}') THEN BEGIN "
      "CREATE ROLE \"{0}\" NOBYPASSRLS NOLOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; "
      "END; END IF; END $$",
      {text(group)});
}

// Same pattern as the group. No LOGIN is given, and CREATE ROLE defaults to NOLOGIN.
std::string create_rls_role_sql(std::string_view role) {
  return format_template(
      "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '{0}') THEN BEGIN "
      "CREATE ROLE \"{0}\" NOBYPASSRLS; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; "
      "END; END IF; END $$",
      {text(role)});
}

// The GRANT is skipped when `member` already reaches `role` at any depth, so no direct grant is
// added on top of an indirect one. Note that {1} is the granted role and {0} the member.
std::string grant_rls_role_membership_sql(std::string_view member, std::string_view role) {
  return format_template(
      "DO $$ BEGIN IF NOT pg_has_role('{0}', '{1}', 'MEMBER') THEN "
      "EXECUTE format('GRANT %I TO %I', '{1}', '{0}'); END IF; END $$",
      {text(member), text(role)});
}

// Like grant_rls_role_membership_sql, but for the group. Lacking the privilege to grant it only
// warns, so provisioning goes on.
std::string grant_across_projects_membership_sql(std::string_view member) {
  return format_template(
      "DO $$ BEGIN IF NOT pg_has_role('{0}', '{1}', 'MEMBER') THEN BEGIN "
      "EXECUTE format('GRANT %I TO %I', '{1}', '{0}'); EXCEPTION WHEN insufficient_privilege THEN "
      "RAISE WARNING 'cannot grant % to %: %; cross-project work on this deployment will see no rows until a DBA "
      "grants it', '{1}', '{0}', SQLERRM; END; END IF; END $$",
      {text(member), text(kAcrossProjectsGroup)});
}

// Returns three statements. They grant USAGE on the schema, row privileges on every table already
// in it, and default privileges for tables created there later. Without FOR ROLE, the defaults
// cover only tables created by the role that runs the statement. Sequences get nothing here.
std::vector<std::string> grant_rls_role_privileges_sql(std::string_view schema, std::string_view role) {
  const std::vector<std::string> args = {text(schema), text(role)};
  return {
      format_template("GRANT USAGE ON SCHEMA \"{0}\" TO \"{1}\"", args),
      format_template("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA \"{0}\" TO \"{1}\"", args),
      format_template(
          "ALTER DEFAULT PRIVILEGES IN SCHEMA \"{0}\" GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO \"{1}\"", args),
  };
}

// The lease is taken inside the lambda, so a failed acquire and a failed transaction end up in the
// same error path.
qv_common::Result<void, error::DbError> execute_batch_tx_with_secrets(const pool::Pool& pool,
                                                                      const std::vector<std::string>& statements,
                                                                      const std::vector<Secret>& secrets) {
  qv_common::Result<void, connection::Error> ran = [&]() -> qv_common::Result<void, connection::Error> {
    QV_ASSIGN_OR_RETURN(pool::Lease lease, pool.acquire());
    return run_transaction(*lease, statements, secrets);
  }();
  if (ran) return {};
  connection::Error client = std::move(ran).error();
  // Each secret's value is scrubbed from the error in turn, so a value that a server message
  // echoes does not reach the caller inside write_failed.
  for (const auto& [name, value] : secrets) client = connection::scrub(std::move(client), value);
  return qv_common::fail(error::write_failed(std::move(client)));
}

}  // namespace components::sql
