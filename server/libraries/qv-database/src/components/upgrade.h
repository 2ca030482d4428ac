#pragma once

// The schema upgrade: on a transaction the caller has opened, it takes the
// schema's upgrade lock, refuses row-level-security roles that provisioning
// would refuse (powers, memberships, another deployment), refuses a home
// schema, or an object in it, of a role that others act as, and anything
// that qv_across_projects holds, hands the schema's owner the catalog's
// objects there that other roles hold, and then, as that owner, through
// functions of the owner's (components/owner_functions.h), makes sure the
// system table exists, plans from the stored version, runs the catalog's
// statements, stamps the version and the edition and grants the
// row-level-security roles; as its own login again, it refuses a home
// schema whose privileges, relations or views reach a role outside the
// deployment, or give those roles more than rows. The caller commits on
// success and rolls back on failure, so either all of it stays or nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/admin_pool.h"
#include "components/plan.h"
#include "config/schema.h"
#include "connection/connection.h"
#include "error/db_error.h"
#include "schema/source.h"
#include "sqlbuilder/insert.h"
#include "sqlbuilder/select.h"
#include "sqlbuilder/update.h"

namespace components::upgrade {

using admin_pool::Result;
using schema::source::Version;

class UpgradeTransaction {
 public:
  // `connection` is inside the caller's open transaction; `admin` gives the
  // home schema and the roles, and is refused without roles (kNoRoles).
  static qv_common::Result<UpgradeTransaction, std::string> open(connection::Connection& connection,
                                                                 const admin_pool::AdminPool& admin);

  connection::Connection& connection() const { return connection_; }
  const admin_pool::AdminPool& admin() const { return admin_; }
  // What the last upgrade on this transaction planned; none before planning.
  const std::optional<plan::RecordedPlan>& plan() const { return plan_; }

  // The steps of the upgrade, in the order `run_upgrade` takes them. Every
  // statement that the administrator runs as itself, from the lock on,
  // searches pg_catalog and then pg_temp alone, in a session cleared of what
  // the owner's code may have left in it (owner_functions::clear_session_sql).
  Result<void> lock_schema_upgrades(const config::schema::Schema& schema);  // 5046 when held elsewhere
  // 5008, as provisioning refuses it, when an RLS role has LOGIN or a power
  // beyond row-level security, belongs to a role (but the across-projects
  // role to qv_across_projects), or serves another deployment: it owns,
  // holds or is named in anything outside the home schema of this database
  // but CONNECT and TEMPORARY on this database, or a direct member of it
  // owns another schema.
  Result<void> refuse_unsafe_roles(const config::schema::Schema& schema);
  // 5008 when qv_across_projects holds anything, or the home schema or an
  // object in it belongs to a role that others can act as
  // (components/home_schema_owners.h): the upgrade would take such a
  // schema's owner for the deployment's owner, and act as it.
  Result<void> refuse_unfit_owners(const config::schema::Schema& schema);
  // 5008 when the home schema does not exist, when this login is neither a
  // member of the schema's owner nor a superuser, when the functions
  // through which it acts as the owner cannot be made (TEMPORARY on the
  // database), or when it cannot take over for the owner an object of the
  // catalog's there (components/home_schema_handover.h); otherwise it hands
  // the owner those objects, and the statements that follow, until
  // act_as_administrator, run as that owner: whatever of the owner's they
  // run (views, triggers, rules, defaults, functions) runs with the owner's
  // powers alone, and what they create is the owner's.
  Result<void> act_as_schema_owner(const config::schema::Schema& schema);
  Result<void> ensure_system_table();
  // Plans and acts on the plan; after a migration, and at the build's
  // version, puts back what of the catalog a role other than the owner can
  // remove (components/restored_objects.h).
  Result<void> upgrade_db_version(const schema::source::SchemaSource& source);
  Result<void> upgrade_quorvale_edition();
  Result<void> grant_rls_role_privileges(const config::schema::Schema& schema);
  // Fires the deferred triggers that the owner's writes left, still as the
  // owner (a failing one is 5008), then clears the session of what the
  // owner's code may have left there: cursors, prepared statements, the
  // temporary schema's objects (the owner's functions among them) and
  // settings.
  Result<void> act_as_administrator();
  // 5008 when a relation of the home schema grants anything to a role but
  // its owner, the schema's owner and the RLS roles, or those roles more
  // than SELECT, INSERT, UPDATE and DELETE (and USAGE on a sequence); when
  // the schema grants USAGE or CREATE outside the deployment, an RLS role
  // holds a grant option, a relation belongs to a role outside the
  // deployment, a view that the RLS roles read runs as its owner, or a
  // relation that the schema's owner can write carries a deferrable trigger
  // (components/home_schema_refusals.h).
  Result<void> refuse_outside_grants(const config::schema::Schema& schema);

  // The first failing statement ends the batch: 5008. An empty batch sends
  // nothing. execute_batch runs as this login, execute_as_owner as the
  // schema's owner (after act_as_schema_owner).
  Result<void> execute_batch(const std::vector<std::string>& statements);
  Result<void> execute_as_owner(const std::vector<std::string>& statements);
  Result<void> set_db_version(Version version);

 private:
  UpgradeTransaction(connection::Connection& connection, const admin_pool::AdminPool& admin, admin_pool::RlsRoles roles)
      : connection_(connection), admin_(admin), roles_(std::move(roles)) {}

  Result<std::optional<Version>> read_db_version();
  Result<std::optional<std::string>> read_system_value(std::string_view name);
  // The statements, each with `values` bound, or the first column of the
  // statement's rows, through the owner's functions, made anew for the call.
  qv_common::Result<void, connection::Error> run_as_owner(const std::vector<std::string>& statements,
                                                          const std::vector<connection::Param>& values = {});
  qv_common::Result<std::optional<std::string>, connection::Error> read_as_owner(const sqlbuilder::Select& select);
  template <typename Statement>
  qv_common::Result<void, connection::Error> write_as_owner(const Statement& statement);
  Result<void> execute_refusals(std::vector<std::string> refusals);
  // The two RLS roles, for the looks at owners.
  std::vector<std::string> known_roles() const { return {roles_.in_project(), roles_.across_projects()}; }
  Result<void> migrate(const schema::source::SchemaSource& source, Version stored, const plan::Migrate& migrate);
  // 5008 naming each object of another schema that depends on a table, view
  // or function of the home schema that `pre` or the steps drop or alter
  // (components/outside_dependents.h), before any of them runs.
  Result<void> refuse_outside_dependents(const std::vector<std::string>& pre,
                                         const std::vector<schema::source::Delta>& deltas);

  connection::Connection& connection_;
  const admin_pool::AdminPool& admin_;
  admin_pool::RlsRoles roles_;
  // The schema's owner, quoted as an identifier; set by act_as_schema_owner.
  std::string quoted_owner_;
  // The calls as the owner so far, which number their functions.
  std::size_t owner_calls_ = 0;
  std::optional<plan::RecordedPlan> plan_;
};

// Every step of the upgrade, with the home schema of the transaction's pool.
Result<void> run_upgrade(UpgradeTransaction& transaction, const schema::source::SchemaSource& source);

// SELECT pg_catalog.pg_try_advisory_xact_lock(pg_catalog.hashtextextended($1, $2))
// ($1 "upgrade:schema:" and the schema, $2 the bigint 0). Qualified, and with
// the argument types of pg_catalog's functions, so that no function of the
// home schema matches better and runs with the administrator's powers.
sqlbuilder::Select lock_query(const config::schema::Schema& schema);
// INSERT INTO "quorvale_system" ("name", "value") VALUES ($1, $2) ON CONFLICT
// ("name") DO UPDATE SET "value" = "excluded"."value" ($1 "db_version").
sqlbuilder::Insert db_version_upsert(Version version);
// INSERT INTO "quorvale_system" ("name", "value") VALUES ($1, $2) ($1 "edition").
sqlbuilder::Insert edition_insert();
// UPDATE "quorvale_system" SET "value" = $1 WHERE "name" = $2 ($2 "edition").
sqlbuilder::Update edition_update();

}  // namespace components::upgrade
