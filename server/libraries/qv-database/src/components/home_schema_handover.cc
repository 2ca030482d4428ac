#include "components/home_schema_handover.h"

#include "sqlbuilder/template.h"

namespace components::home_schema_handover {

std::string hand_objects_to_owner_sql(std::string_view schema) {
  return sqlbuilder::format_template(
      "DO $$ DECLARE item record; BEGIN FOR item IN "
      "SELECT o.kind, o.identity, pg_catalog.quote_ident(owner.rolname) AS owner "
      "FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_roles owner ON owner.oid = n.nspowner "
      "CROSS JOIN LATERAL ("
      "SELECT CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'S' THEN 'SEQUENCE' "
      "WHEN 'f' THEN 'FOREIGN TABLE' ELSE 'TABLE' END, pg_catalog.format('%I.%I', n.nspname, c.relname), c.relowner "
      "FROM pg_catalog.pg_class c WHERE c.relnamespace = n.oid AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f') "
      "AND NOT EXISTS (SELECT FROM pg_catalog.pg_depend d WHERE d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass "
      "AND d.objid = c.oid AND d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass AND d.deptype IN ('a', 'i')) "
      "UNION ALL SELECT 'ROUTINE', p.oid::pg_catalog.regprocedure::pg_catalog.text, p.proowner "
      "FROM pg_catalog.pg_proc p WHERE p.pronamespace = n.oid "
      "UNION ALL SELECT 'TYPE', t.oid::pg_catalog.regtype::pg_catalog.text, t.typowner FROM pg_catalog.pg_type t "
      "LEFT JOIN pg_catalog.pg_class c ON c.oid = t.typrelid WHERE t.typnamespace = n.oid "
      "AND t.typtype IN ('c', 'd', 'e', 'r') AND (c.oid IS NULL OR c.relkind = 'c') "
      "UNION ALL SELECT 'STATISTICS', pg_catalog.format('%I.%I', n.nspname, s.stxname), s.stxowner "
      "FROM pg_catalog.pg_statistic_ext s WHERE s.stxnamespace = n.oid"
      ") o (kind, identity, holder) JOIN pg_catalog.pg_roles holder ON holder.oid = o.holder "
      "JOIN pg_catalog.pg_roles admin ON admin.rolname = CURRENT_USER "
      "WHERE n.nspname = '{0}' AND o.holder <> n.nspowner "
      "AND (o.holder = admin.oid OR admin.rolsuper AND holder.rolsuper) "
      "ORDER BY 1, 2 LOOP "
      "EXECUTE pg_catalog.format('ALTER %s %s OWNER TO %s', item.kind, item.identity, item.owner); END LOOP; END $$",
      {std::string(schema)});
}

}  // namespace components::home_schema_handover
