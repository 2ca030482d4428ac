#include "components/home_schema_owners.h"

#include "components/sql.h"
#include "sqlbuilder/template.h"

namespace components::home_schema_owners {
namespace {

// The home schema h (oid, nspowner), and the rows d of pg_shdepend that
// record who owns each object of this database (every object of any kind,
// the schemas among them, but those of the bootstrap superuser).
constexpr const char kOwnership[] =
    "home AS (SELECT oid, nspowner FROM pg_namespace WHERE nspname = '{0}'), "
    "owned AS (SELECT d.classid, d.objid, d.refobjid FROM pg_shdepend d "
    "WHERE d.dbid = (SELECT oid FROM pg_database WHERE datname = current_database()) AND d.deptype = 'o' "
    "AND d.refclassid = 'pg_authid'::regclass), ";
// Whether login l reaches, not through the schema's owner, a role that
// stands for serving or for another deployment: qv_across_projects ({1}),
// one of the RLS roles ({2}) or a role that the owner is a member of.
constexpr const char kServing[] =
    "EXISTS (WITH RECURSIVE reached (role) AS (SELECT m.roleid FROM pg_auth_members m "
    "WHERE m.member = l.oid AND m.roleid <> h.nspowner UNION SELECT m.roleid FROM reached x "
    "JOIN pg_auth_members m ON m.member = x.role WHERE m.roleid <> h.nspowner) "
    "SELECT FROM reached x JOIN pg_roles t ON t.oid = x.role WHERE t.rolname = '{1}' "
    "OR t.rolname = ANY (ARRAY[{2}]::name[]) OR pg_has_role(h.nspowner, t.oid, 'MEMBER'))";

// The roles' names as the elements of an SQL array of names.
std::string name_elements(const std::vector<std::string>& roles) {
  std::string elements;
  for (const std::string& role : roles) {
    if (!elements.empty()) elements += ", ";
    elements += "'" + role + "'";
  }
  return elements;
}

}  // namespace

std::string refuse_unfit_owners_sql(std::string_view schema, const std::vector<std::string>& rls_roles) {
  return sqlbuilder::format_template(
      std::string("DO $$ DECLARE found text; holder name; why text; BEGIN WITH ") + kOwnership +
          "unfit (oid, rolname, why) AS MATERIALIZED (SELECT r.oid, r.rolname, CASE "
          "WHEN r.rolname = '{1}' THEN 'the group role whose privileges the owner and the across-projects logins of "
          "every deployment hold' "
          "WHEN r.oid <> h.nspowner AND pg_has_role(h.nspowner, r.oid, 'MEMBER') THEN format('a role that %s, the "
          "owner of the schema, is a member of, which its other members act as', s.rolname) "
          "WHEN r.rolname = ANY (ARRAY[{2}]::name[]) THEN 'a row-level-security role, which the owner and the "
          "serving logins act as' "
          "ELSE (SELECT format('a role that login %s can act as', l.rolname) FROM pg_roles l "
          "WHERE l.rolcanlogin AND l.oid <> r.oid AND NOT l.rolsuper AND NOT l.rolcreaterole "
          "AND pg_has_role(l.oid, r.oid, 'MEMBER') AND (r.oid <> h.nspowner OR " +
          kServing +
          ") ORDER BY l.rolname LIMIT 1) END "
          "FROM (SELECT DISTINCT refobjid FROM owned) d JOIN pg_roles r ON r.oid = d.refobjid CROSS JOIN home h "
          "JOIN pg_roles s ON s.oid = h.nspowner) "
          "SELECT pg_describe_object(o.classid, o.objid, 0), u.rolname, u.why INTO found, holder, why "
          "FROM unfit u JOIN owned o ON o.refobjid = u.oid CROSS JOIN home h WHERE u.why IS NOT NULL "
          "AND (o.classid = 'pg_namespace'::regclass AND o.objid = h.oid "
          "OR (pg_identify_object(o.classid, o.objid, 0)).schema = '{0}') "
          "ORDER BY o.classid <> 'pg_namespace'::regclass, 1 LIMIT 1; "
          "IF found IS NOT NULL THEN RAISE EXCEPTION '% belongs to %, %; the home schema % and every object in it "
          "must belong to the deployment''s owner, or to a role that no serving login, no other deployment''s "
          "login and no other login but an administrator can act as: give it to the deployment''s owner (ALTER ... "
          "OWNER TO), and run the upgrade, which puts back the schema catalog''s trigger functions, triggers and "
          "policies', found, holder, why, '{0}'; END IF; END $$",
      {std::string(schema), std::string(sql::kAcrossProjectsGroup), name_elements(rls_roles)});
}

std::vector<std::string> owner_looks(std::string_view schema, const std::vector<std::string>& rls_roles) {
  return {refuse_unfit_owners_sql(schema, rls_roles), sql::refuse_across_projects_group_holdings_sql()};
}

}  // namespace components::home_schema_owners
