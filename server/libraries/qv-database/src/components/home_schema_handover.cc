#include "components/home_schema_handover.h"

#include "components/catalog_objects.h"
#include "components/dependent_namespace.h"
#include "sqlbuilder/template.h"

namespace components::home_schema_handover {
namespace {

// The catalog's objects c in the home schema h, {1} the VALUES rows of
// their kinds and names: kind (the ALTER statement's word), identity, the
// system catalog that holds the object, its oid, its owner, and why the
// hand-over may not take it whoever holds it (a function's language or
// result), if so. Functions count by name with no arguments: what the
// migration's DROP FUNCTION ... () names.
constexpr const char kCandidates[] =
    "home AS (SELECT n.oid, n.nspname, n.nspowner FROM pg_catalog.pg_namespace n WHERE n.nspname = '{0}'), "
    "catalog (kind, name) AS (VALUES {1}), "
    "candidate (kind, identity, catalog_id, oid, holder, unfit) AS ("
    "SELECT CASE c.relkind WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END, pg_catalog.format('%I.%I', h.nspname, c.relname), "
    "'pg_catalog.pg_class'::pg_catalog.regclass, c.oid, c.relowner, NULL FROM home h "
    "JOIN pg_catalog.pg_class c ON c.relnamespace = h.oid "
    "JOIN catalog k ON k.kind = c.relkind::pg_catalog.text AND k.name = c.relname "
    "UNION ALL SELECT 'FUNCTION', p.oid::pg_catalog.regprocedure::pg_catalog.text, "
    "'pg_catalog.pg_proc'::pg_catalog.regclass, p.oid, p.proowner, "
    "CASE WHEN l.lanname NOT IN ('plpgsql', 'sql') THEN pg_catalog.format('it is in language %s', l.lanname) "
    "WHEN p.prorettype <> 'pg_catalog.trigger'::pg_catalog.regtype THEN 'it returns no trigger' END "
    "FROM home h JOIN pg_catalog.pg_proc p ON p.pronamespace = h.oid JOIN catalog k ON k.kind = 'f' "
    "AND k.name = p.proname JOIN pg_catalog.pg_language l ON l.oid = p.prolang WHERE p.pronargs = 0 "
    "UNION ALL SELECT 'STATISTICS', pg_catalog.format('%I.%I', h.nspname, s.stxname), "
    "'pg_catalog.pg_statistic_ext'::pg_catalog.regclass, s.oid, s.stxowner, NULL FROM home h "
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
// any part, with that object (a view for its rule); an object whose schema
// is not known here counts as outside, and one in pg_toast (a toast
// table's index) as inside: no one creates there.
std::string used_outside() {
  return std::string(
             "used_outside (catalog_id, oid, dependent) AS (SELECT p.root_catalog, p.root, "
             "coalesce((SELECT pg_catalog.pg_describe_object('pg_catalog.pg_class'::pg_catalog.regclass, r.ev_class, "
             "0) FROM pg_catalog.pg_rewrite r WHERE d.classid = 'pg_catalog.pg_rewrite'::pg_catalog.regclass "
             "AND r.oid = d.objid AND r.rulename = '_RETURN'), "
             "pg_catalog.pg_describe_object(d.classid, d.objid, d.objsubid)) FROM part p "
             "JOIN pg_catalog.pg_depend d ON d.refclassid = p.catalog_id AND d.refobjid = p.oid "
             "CROSS JOIN LATERAL (SELECT ") +
         dependent_namespace::kOfDependent +
         ") dependent (namespace) WHERE d.deptype IN ('n', 'a') "
         "AND dependent.namespace IS DISTINCT FROM (SELECT oid FROM home) "
         "AND dependent.namespace IS DISTINCT FROM 'pg_toast'::pg_catalog.regnamespace), ";
}
// Each candidate that is not the owner's, with its holder and why the
// hand-over leaves it (none when it may take it): then whether this login
// takes it, whether a GRANT of its holder to this login would let it, and
// whether that GRANT can be run (the holder is no member of this login).
constexpr const char kVerdicts[] =
    "verdict (kind, identity, catalog_id, oid, holder, holder_name, left_because, takes, grant_helps) AS ("
    "SELECT c.kind, c.identity, c.catalog_id, c.oid, c.holder, holder.rolname, "
    "CASE WHEN x.extname IS NOT NULL THEN pg_catalog.format('it is a member of extension %s', x.extname) "
    "WHEN c.unfit IS NOT NULL THEN c.unfit "
    "WHEN u.dependent IS NOT NULL THEN pg_catalog.format('%s depends on it', u.dependent) "
    "WHEN NOT (holder.oid = admin.oid OR holder.rolsuper OR pg_catalog.pg_has_role(holder.oid, h.nspowner, 'MEMBER')) "
    "THEN 'its role is neither this administrator, a superuser nor a member of the owner' END, "
    "admin.rolsuper OR pg_catalog.pg_has_role(admin.oid, holder.oid, 'USAGE'), "
    "NOT holder.rolsuper AND admin.rolinherit AND NOT pg_catalog.pg_has_role(holder.oid, admin.oid, 'MEMBER') "
    "FROM candidate c CROSS JOIN home h JOIN pg_catalog.pg_roles holder ON holder.oid = c.holder "
    "JOIN pg_catalog.pg_roles admin ON admin.rolname = CURRENT_USER "
    "LEFT JOIN LATERAL (SELECT e.extname FROM pg_catalog.pg_depend d JOIN pg_catalog.pg_extension e "
    "ON e.oid = d.refobjid WHERE d.classid = c.catalog_id AND d.objid = c.oid AND d.deptype = 'e') x ON true "
    "LEFT JOIN LATERAL (SELECT min(o.dependent) AS dependent FROM used_outside o "
    "WHERE o.catalog_id = c.catalog_id AND o.oid = c.oid) u ON true "
    "WHERE c.holder <> h.nspowner) ";

std::string verdicts_sql() {
  return std::string("WITH RECURSIVE ") + kCandidates + kParts + used_outside() + kVerdicts;
}

// Whether a catalog object of the home schema is not the owner's: the
// verdicts, which take PostgreSQL long to plan, are asked for only then.
std::string any_candidate_sql() {
  return std::string("EXISTS (WITH ") + kCandidates +
         "other AS (SELECT FROM candidate c JOIN home h ON c.holder <> h.nspowner) SELECT FROM other)";
}

// The hand-over's loop over what it may take: when `act` ('true' or
// 'false') it takes each object this login can take, and it refuses, with
// all of them named, the objects this login cannot take over.
std::string take_over_sql(std::string_view schema, std::string_view act) {
  return sqlbuilder::format_template(
      "DO $$ DECLARE item record; owner_name name; refused text; refused_from name; holders text; "
      "holder_count int := 0; grant_runs boolean := true; BEGIN "
      "SELECT r.rolname INTO owner_name FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_roles r "
      "ON r.oid = n.nspowner WHERE n.nspname = '{0}'; IF NOT " +
          any_candidate_sql() + " THEN RETURN; END IF; FOR item IN " + verdicts_sql() +
          "SELECT kind, identity, holder_name, takes, grant_helps FROM verdict WHERE left_because IS NULL "
          "ORDER BY holder_name, 1, 2 LOOP "
          "IF item.takes THEN IF {2} THEN EXECUTE pg_catalog.format('ALTER %s %s OWNER TO %I', item.kind, "
          "item.identity, owner_name); END IF; "
          "ELSE refused := pg_catalog.concat(refused, CASE WHEN item.holder_name IS DISTINCT FROM refused_from "
          "THEN pg_catalog.concat(CASE WHEN refused IS NOT NULL THEN '; ' END, item.holder_name, ': ') ELSE ', ' END, "
          "pg_catalog.lower(item.kind), ' ', item.identity); "
          "IF item.holder_name IS DISTINCT FROM refused_from THEN holder_count := holder_count + 1; "
          "holders := pg_catalog.concat_ws(', ', holders, pg_catalog.quote_ident(item.holder_name)); END IF; "
          "grant_runs := grant_runs AND item.grant_helps; refused_from := item.holder_name; END IF; "
          "END LOOP; "
          "IF refused IS NOT NULL THEN RAISE EXCEPTION 'the upgrade hands the owner % of the home schema % the "
          "objects that the schema catalog defines there, and % cannot take these over from the roles they belong "
          "to: %; %', owner_name, '{0}', CURRENT_USER, refused, CASE WHEN grant_runs "
          "THEN pg_catalog.format('GRANT %s TO %I, and run the upgrade again', holders, CURRENT_USER) "
          "WHEN holder_count = 1 AND NOT (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = refused_from) "
          "THEN pg_catalog.format('run the upgrade as %s or as a superuser', holders) "
          "ELSE 'run the upgrade as a superuser' END; END IF; END $$",
      {std::string(schema), catalog_objects::values_sql(catalog_objects::catalog_objects()), std::string(act)});
}

}  // namespace

std::string hand_objects_to_owner_sql(std::string_view schema) { return take_over_sql(schema, "true"); }

std::string refuse_objects_not_taken_over_sql(std::string_view schema) { return take_over_sql(schema, "false"); }

// A relation that stays another role's fails the upgrade's GRANT as the
// owner when the owner holds no privilege on it (PostgreSQL only warns when
// it holds some); a migration must own every catalog object it touches.
std::string refuse_objects_left_sql(std::string_view schema, bool migrating) {
  return sqlbuilder::format_template(
      "DO $$ DECLARE owner_name name; found text; others text; BEGIN "
      "SELECT r.rolname INTO owner_name FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_roles r "
      "ON r.oid = n.nspowner WHERE n.nspname = '{0}'; IF " +
          any_candidate_sql() + " THEN " + verdicts_sql() +
          "SELECT pg_catalog.string_agg(pg_catalog.format('%s %s of %s (%s)', pg_catalog.lower(kind), identity, "
          "holder_name, left_because), '; ' ORDER BY kind, identity) INTO found FROM verdict "
          "WHERE left_because IS NOT NULL AND ({2} AND identity <> pg_catalog.format('%I.quorvale_system', '{0}') "
          "OR kind IN ('TABLE', 'VIEW') AND NOT pg_catalog.has_table_privilege((SELECT nspowner FROM home), oid, "
          "'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER')); END IF; "
          "SELECT pg_catalog.string_agg(pg_catalog.format('%s %I.%I of %s (the schema catalog does not define it)', "
          "CASE c.relkind WHEN 'v' THEN 'view' WHEN 'm' THEN 'materialized view' WHEN 'f' THEN 'foreign table' "
          "ELSE 'table' END, n.nspname, c.relname, r.rolname), '; ' ORDER BY c.relname) INTO others "
          "FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_class c ON c.relnamespace = n.oid "
          "JOIN pg_catalog.pg_roles r ON r.oid = c.relowner "
          "WHERE n.nspname = '{0}' AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND c.relowner <> n.nspowner "
          "AND NOT " +
          catalog_objects::contains_sql("c.relkind::pg_catalog.text", "c.relname::pg_catalog.text") +
          " AND NOT pg_catalog.has_table_privilege(n.nspowner, c.oid, "
          "'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER'); "
          "found := pg_catalog.concat_ws('; ', found, others); "
          "IF found <> '' THEN RAISE EXCEPTION 'the upgrade alters and grants the objects of the home schema % "
          "as its owner %, and the hand-over of the objects that the schema catalog defines there leaves these to "
          "their roles: %; before the upgrade, drop what outside the home schema depends on them (and create it "
          "again after the upgrade), take them out of their extensions, and give them to % (ALTER ... OWNER TO %), "
          "or drop them', '{0}', owner_name, found, owner_name, owner_name; END IF; END $$",
      {std::string(schema), catalog_objects::values_sql(catalog_objects::catalog_objects()),
       migrating ? "true" : "false"});
}

}  // namespace components::home_schema_handover
