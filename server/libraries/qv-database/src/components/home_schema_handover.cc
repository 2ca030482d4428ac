#include "components/home_schema_handover.h"

#include "components/catalog_objects.h"
#include "components/dependent_namespace.h"
#include "sqlbuilder/template.h"

namespace components::home_schema_handover {
namespace {

// The catalog's objects c in the home schema h, {1} the VALUES rows of
// their kinds and names: kind (the ALTER statement's word), identity,
// the system catalog that holds the object, its oid and its owner.
constexpr const char kCandidates[] =
    "home AS (SELECT n.oid, n.nspname, n.nspowner FROM pg_catalog.pg_namespace n WHERE n.nspname = '{0}'), "
    "catalog (kind, name) AS (VALUES {1}), "
    "candidate (kind, identity, catalog_id, oid, holder) AS ("
    "SELECT CASE c.relkind WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END, pg_catalog.format('%I.%I', h.nspname, c.relname), "
    "'pg_catalog.pg_class'::pg_catalog.regclass, c.oid, c.relowner FROM home h "
    "JOIN pg_catalog.pg_class c ON c.relnamespace = h.oid "
    "JOIN catalog k ON k.kind = c.relkind::pg_catalog.text AND k.name = c.relname "
    "UNION ALL SELECT 'FUNCTION', p.oid::pg_catalog.regprocedure::pg_catalog.text, "
    "'pg_catalog.pg_proc'::pg_catalog.regclass, p.oid, p.proowner FROM home h "
    "JOIN pg_catalog.pg_proc p ON p.pronamespace = h.oid JOIN catalog k ON k.kind = 'f' AND k.name = p.proname "
    "JOIN pg_catalog.pg_language l ON l.oid = p.prolang WHERE p.pronargs = 0 "
    "AND p.prorettype = 'pg_catalog.trigger'::pg_catalog.regtype AND l.lanname IN ('plpgsql', 'sql') "
    "UNION ALL SELECT 'STATISTICS', pg_catalog.format('%I.%I', h.nspname, s.stxname), "
    "'pg_catalog.pg_statistic_ext'::pg_catalog.regclass, s.oid, s.stxowner FROM home h "
    "JOIN pg_catalog.pg_statistic_ext s ON s.stxnamespace = h.oid "
    "JOIN catalog k ON k.kind = 's' AND k.name = s.stxname), ";
// Each candidate's parts: itself, and the relations and types that are
// part of it or go with it (indexes, owned sequences, row types, toast),
// at any depth.
constexpr const char kParts[] =
    "part (root_catalog, root, catalog_id, oid) AS ("
    "SELECT catalog_id, oid, catalog_id, oid FROM candidate "
    "UNION SELECT p.root_catalog, p.root, d.classid, d.objid FROM part p JOIN pg_catalog.pg_depend d "
    "ON d.refclassid = p.catalog_id AND d.refobjid = p.oid WHERE d.deptype IN ('i', 'a') "
    "AND d.classid IN ('pg_catalog.pg_class'::pg_catalog.regclass, 'pg_catalog.pg_type'::pg_catalog.regclass)), ";
// The candidates that an object outside the home schema depends on, through
// any part; an object whose schema is not known here counts as outside, and
// one in pg_toast (a toast table's index) as inside: no one creates there.
std::string used_outside() {
  return std::string(
             "used_outside (catalog_id, oid) AS (SELECT p.root_catalog, p.root FROM part p "
             "JOIN pg_catalog.pg_depend d ON d.refclassid = p.catalog_id AND d.refobjid = p.oid "
             "CROSS JOIN LATERAL (SELECT ") +
         dependent_namespace::kOfDependent +
         ") dependent (namespace) WHERE d.deptype IN ('n', 'a') "
         "AND dependent.namespace IS DISTINCT FROM (SELECT oid FROM home) "
         "AND dependent.namespace IS DISTINCT FROM 'pg_toast'::pg_catalog.regnamespace) ";
}

}  // namespace

std::string hand_objects_to_owner_sql(std::string_view schema) {
  return sqlbuilder::format_template(
      std::string("DO $$ DECLARE item record; owner_name name; refused text; refused_from name; grants text; "
                  "superuser_needed boolean := false; BEGIN FOR item IN WITH RECURSIVE ") +
          kCandidates + kParts + used_outside() +
          "SELECT c.kind, c.identity, o.rolname AS owner_name, holder.rolname AS holder_name, "
          "admin.rolsuper OR pg_catalog.pg_has_role(admin.oid, holder.oid, 'USAGE') AS takes, "
          "holder.rolsuper OR NOT admin.rolinherit AS superuser_needed "
          "FROM candidate c CROSS JOIN home h JOIN pg_catalog.pg_roles o ON o.oid = h.nspowner "
          "JOIN pg_catalog.pg_roles holder ON holder.oid = c.holder "
          "JOIN pg_catalog.pg_roles admin ON admin.rolname = CURRENT_USER "
          "WHERE c.holder <> h.nspowner "
          "AND (holder.oid = admin.oid OR holder.rolsuper OR pg_catalog.pg_has_role(holder.oid, h.nspowner, 'MEMBER')) "
          "AND NOT EXISTS (SELECT FROM pg_catalog.pg_depend d WHERE d.classid = c.catalog_id AND d.objid = c.oid "
          "AND d.deptype = 'e') "
          "AND NOT EXISTS (SELECT FROM used_outside u WHERE u.catalog_id = c.catalog_id AND u.oid = c.oid) "
          "ORDER BY holder.rolname, 1, 2 LOOP owner_name := item.owner_name; "
          "IF item.takes THEN EXECUTE pg_catalog.format('ALTER %s %s OWNER TO %I', item.kind, item.identity, "
          "item.owner_name); "
          "ELSE refused := pg_catalog.concat(refused, CASE WHEN item.holder_name IS DISTINCT FROM refused_from "
          "THEN pg_catalog.concat(CASE WHEN refused IS NOT NULL THEN '; ' END, item.holder_name, ': ') ELSE ', ' END, "
          "pg_catalog.lower(item.kind), ' ', item.identity); "
          "IF item.holder_name IS DISTINCT FROM refused_from THEN "
          "grants := pg_catalog.concat_ws(', ', grants, pg_catalog.quote_ident(item.holder_name)); END IF; "
          "superuser_needed := superuser_needed OR item.superuser_needed; refused_from := item.holder_name; END IF; "
          "END LOOP; "
          "IF refused IS NOT NULL THEN RAISE EXCEPTION 'the upgrade hands the owner % of the home schema % the "
          "objects that the schema catalog defines there, and % cannot take these over from the roles they belong "
          "to: %; %', owner_name, '{0}', CURRENT_USER, refused, CASE WHEN superuser_needed "
          "THEN 'run the upgrade as a superuser' ELSE pg_catalog.format('GRANT %s TO %I, and run the upgrade again', "
          "grants, CURRENT_USER) END; END IF; END $$",
      {std::string(schema), catalog_objects::values_sql(catalog_objects::catalog_objects())});
}

}  // namespace components::home_schema_handover
