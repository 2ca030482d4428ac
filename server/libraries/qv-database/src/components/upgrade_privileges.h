#pragma once

// What the upgrade's route needs of the administrator, looked at before the
// upgrade runs: it acts in the home schema as the schema's owner, through
// functions that it makes in the session's temporary schema and gives to
// that owner (components/owner_functions.h). So the administrator must be a
// superuser or a member of the owner (one that does not inherit the owner's
// privileges will do), it needs TEMPORARY on the database, and so does the
// owner unless the administrator is a superuser; the owner needs CREATE on
// the home schema. CREATE on the schema for the administrator itself is
// neither needed nor enough.

#include <string_view>

namespace components::upgrade_privileges {

// No row when the route is open, otherwise the privilege that is missing:
// "CREATE on schema <schema>" when the administrator cannot create there as
// the owner (it is neither a superuser nor a member of the owner, or the
// owner lacks CREATE), else TEMPORARY on the database for the administrator
// or the owner, with the statement that grants it. $1 is the home schema; a
// schema that does not exist fails the query. Reads pg_catalog alone, by
// qualified names.
inline constexpr std::string_view kMissingPrivilegeQuery =
    "SELECT missing FROM (SELECT CASE "
    "WHEN NOT (a.rolsuper OR pg_catalog.pg_has_role(a.oid, o.oid, 'MEMBER')) "
    "OR NOT pg_catalog.has_schema_privilege(o.oid, n.oid, 'CREATE') "
    "THEN pg_catalog.format('CREATE on schema %s', n.nspname) "
    "WHEN NOT pg_catalog.has_database_privilege(a.oid, pg_catalog.current_database(), 'TEMPORARY') "
    "THEN pg_catalog.format('TEMPORARY on database %s for %s (GRANT TEMPORARY ON DATABASE %I TO %I)', "
    "pg_catalog.current_database(), a.rolname, pg_catalog.current_database(), a.rolname) "
    "WHEN NOT a.rolsuper AND NOT pg_catalog.has_database_privilege(o.oid, pg_catalog.current_database(), 'TEMPORARY') "
    "THEN pg_catalog.format('TEMPORARY on database %s for %s, the owner of schema %s (GRANT TEMPORARY ON DATABASE %I "
    "TO %I)', pg_catalog.current_database(), o.rolname, n.nspname, pg_catalog.current_database(), o.rolname) "
    "END AS missing "
    "FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_roles o ON o.oid OPERATOR(pg_catalog.=) n.nspowner "
    "JOIN pg_catalog.pg_roles a ON a.rolname OPERATOR(pg_catalog.=) SESSION_USER "
    "WHERE n.oid OPERATOR(pg_catalog.=) $1::pg_catalog.text::pg_catalog.regnamespace::pg_catalog.oid) m "
    "WHERE missing IS NOT NULL";

}  // namespace components::upgrade_privileges
