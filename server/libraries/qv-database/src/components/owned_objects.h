#pragma once

// Every object that lies in a schema and belongs to a role, of each kind
// PostgreSQL lets a role own there, for the looks at who owns what a
// schema holds. Names are resolved under a search path of pg_catalog.

namespace components::owned_objects {

// A FROM item o (catalog, oid, owner, namespace, part): relations
// (tables, views, sequences, indexes, composite and foreign tables),
// routines (functions, procedures, aggregates), types and domains,
// operators, operator classes and families, collations, conversions, text
// search dictionaries and configurations, and statistics objects. `part`
// is true for an index, a row type and an array type, whose owner follows
// the object they belong to.
inline constexpr const char kOwnedObjects[] =
    "(SELECT 'pg_class'::regclass, oid, relowner, relnamespace, relkind IN ('i', 'I') FROM pg_class "
    "UNION ALL SELECT 'pg_proc'::regclass, oid, proowner, pronamespace, false FROM pg_proc "
    "UNION ALL SELECT 'pg_type'::regclass, t.oid, t.typowner, t.typnamespace, t.typrelid <> 0 "
    "OR EXISTS (SELECT FROM pg_type e WHERE e.typarray = t.oid) FROM pg_type t "
    "UNION ALL SELECT 'pg_operator'::regclass, oid, oprowner, oprnamespace, false FROM pg_operator "
    "UNION ALL SELECT 'pg_opclass'::regclass, oid, opcowner, opcnamespace, false FROM pg_opclass "
    "UNION ALL SELECT 'pg_opfamily'::regclass, oid, opfowner, opfnamespace, false FROM pg_opfamily "
    "UNION ALL SELECT 'pg_collation'::regclass, oid, collowner, collnamespace, false FROM pg_collation "
    "UNION ALL SELECT 'pg_conversion'::regclass, oid, conowner, connamespace, false FROM pg_conversion "
    "UNION ALL SELECT 'pg_ts_dict'::regclass, oid, dictowner, dictnamespace, false FROM pg_ts_dict "
    "UNION ALL SELECT 'pg_ts_config'::regclass, oid, cfgowner, cfgnamespace, false FROM pg_ts_config "
    "UNION ALL SELECT 'pg_statistic_ext'::regclass, oid, stxowner, stxnamespace, false FROM pg_statistic_ext"
    ") o (catalog, oid, owner, namespace, part)";

}  // namespace components::owned_objects
