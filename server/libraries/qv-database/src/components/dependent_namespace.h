#pragma once

// The schema of an object that depends on another, for catalog queries that
// tell what lies outside a schema from what lies inside it.

namespace components::dependent_namespace {

// An SQL expression over a row d of pg_catalog.pg_depend: the oid of the
// schema of the object d.objid of catalog d.classid (for a trigger, rule,
// default or policy, the schema of its relation); NULL when the catalog
// is none of these or the object is gone, which callers count as outside.
inline constexpr const char kOfDependent[] =
    "CASE d.classid WHEN 'pg_catalog.pg_class'::pg_catalog.regclass THEN "
    "(SELECT relnamespace FROM pg_catalog.pg_class WHERE oid = d.objid) "
    "WHEN 'pg_catalog.pg_type'::pg_catalog.regclass THEN "
    "(SELECT typnamespace FROM pg_catalog.pg_type WHERE oid = d.objid) "
    "WHEN 'pg_catalog.pg_proc'::pg_catalog.regclass THEN "
    "(SELECT pronamespace FROM pg_catalog.pg_proc WHERE oid = d.objid) "
    "WHEN 'pg_catalog.pg_constraint'::pg_catalog.regclass THEN "
    "(SELECT connamespace FROM pg_catalog.pg_constraint WHERE oid = d.objid) "
    "WHEN 'pg_catalog.pg_statistic_ext'::pg_catalog.regclass THEN "
    "(SELECT stxnamespace FROM pg_catalog.pg_statistic_ext WHERE oid = d.objid) "
    "WHEN 'pg_catalog.pg_trigger'::pg_catalog.regclass THEN (SELECT c.relnamespace FROM pg_catalog.pg_trigger t "
    "JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid WHERE t.oid = d.objid) "
    "WHEN 'pg_catalog.pg_rewrite'::pg_catalog.regclass THEN (SELECT c.relnamespace FROM pg_catalog.pg_rewrite r "
    "JOIN pg_catalog.pg_class c ON c.oid = r.ev_class WHERE r.oid = d.objid) "
    "WHEN 'pg_catalog.pg_attrdef'::pg_catalog.regclass THEN (SELECT c.relnamespace FROM pg_catalog.pg_attrdef a "
    "JOIN pg_catalog.pg_class c ON c.oid = a.adrelid WHERE a.oid = d.objid) "
    "WHEN 'pg_catalog.pg_policy'::pg_catalog.regclass THEN (SELECT c.relnamespace FROM pg_catalog.pg_policy y "
    "JOIN pg_catalog.pg_class c ON c.oid = y.polrelid WHERE y.oid = d.objid) END";

}  // namespace components::dependent_namespace
