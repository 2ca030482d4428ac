#pragma once

// The schema upgrade: on a transaction the caller has opened, it takes the
// schema's upgrade lock and, before its first change, refuses what it could
// not carry out or carry out safely: row-level-security roles that
// provisioning would refuse (powers, memberships, another deployment), a
// home schema or an object in it of a role that others act as, anything
// that qv_across_projects holds, an administrator that cannot act as the
// owner, event triggers that would resolve a lesser role's objects with its
// powers, objects it could not take over or that stay another role's, a
// home schema whose privileges, relations or views reach a role outside
// the deployment; it reads the
// stored version as the owner and refuses what the plan needs and lacks
// (the owner's TEMPORARY, objects of other schemas on what a migration
// drops). Preflight runs exactly these looks. Then it hands the schema's
// owner the catalog's objects there that other roles hold, and, as that
// owner, through functions of the owner's (components/owner_functions.h),
// makes sure the system table exists, runs the catalog's statements, stamps
// the version and the edition and grants the row-level-security roles; as
// its own login again, it looks at the home schema once more. The caller
// commits on success and rolls back on failure, so either all of it stays
// or nothing.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/admin_pool.h"
#include "components/owner_functions.h"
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
  // the owner's code may have left in it: each call as the owner clears the
  // session after it (call_as_owner), whatever statement comes next.
  // Clears the session of what the owner's code, or an earlier user of a
  // pooled session, may have left there: settings, cursors, prepared
  // statements and temporary objects (owner_functions.h).
  Result<void> clear_session();
  // Clears the session, then takes the lock: 5046 when held elsewhere.
  Result<void> lock_schema_upgrades(const config::schema::Schema& schema);
  // Everything the upgrade refuses before its first change, and what
  // preflight runs (preflight_upgrade): 5008 when an RLS role has LOGIN or a
  // power beyond row-level security, belongs to a role (but the
  // across-projects role to qv_across_projects), or serves another
  // deployment; when qv_across_projects holds anything, or the home schema
  // or an object in it belongs to a role that others can act as
  // (components/home_schema_owners.h); when the home schema does not
  // exist, this login is neither
  // a member of the schema's owner nor a superuser, or the functions
  // through which it acts as the owner cannot be made (TEMPORARY on the
  // database); when an event trigger would resolve a lesser role's objects
  // (components/event_triggers.h); when this login cannot take over an
  // object that the hand-over takes, or an object stays another role's
  // where the upgrade must alter it (components/home_schema_handover.h);
  // when the home schema reaches a role outside the deployment
  // (refuse_outside_grants, taken ahead). Then it reads the stored version
  // as the owner and plans: 5003 and 5002 for a version it cannot handle,
  // and for a migration 5008 when a step creates a temporary table and the
  // owner lacks TEMPORARY, when a catalog object stays another role's, or
  // when an object of another schema depends on what it drops. A system
  // table that the owner cannot read before the hand-over (installed by an
  // earlier build as another role) leaves the plan to upgrade_db_version.
  Result<void> refuse_before_changes(const schema::source::SchemaSource& source);
  // Hands the owner the catalog's objects that other roles hold
  // (components/home_schema_handover.h), which refuses as
  // refuse_before_changes does what this login cannot take over; whether
  // it may act as the owner at all refuse_before_changes has looked at
  // (PostgreSQL refuses what it may not do). The statements that follow, until
  // act_as_administrator, run as that owner: whatever of the owner's they
  // run (views, triggers, rules, defaults, functions) runs with the owner's
  // powers alone, and what they create is the owner's.
  Result<void> act_as_schema_owner(const config::schema::Schema& schema);
  Result<void> ensure_system_table();
  // Acts on the plan, planning first (as refuse_before_changes does) when
  // there is none yet; after a migration, and at the build's version, puts
  // back what of the catalog a role other than the owner can remove
  // (components/restored_objects.h). A migration's step that PostgreSQL
  // refuses for an object that depends on what it drops or alters (a view
  // over a column it retypes, a foreign key across a new type) is 5008
  // naming the objects of other schemas among them, as the look before the
  // migration does.
  Result<void> upgrade_db_version(const schema::source::SchemaSource& source);
  Result<void> upgrade_quorvale_edition();
  Result<void> grant_rls_role_privileges(const config::schema::Schema& schema);
  // Fires the deferred triggers that the owner's writes left, still as the
  // owner (a failing one is 5008); the session is then cleared, as after
  // every call as the owner, of what the owner's code may have left there:
  // cursors, prepared statements, the temporary schema's objects (the
  // owner's functions among them) and settings.
  Result<void> act_as_administrator();
  // 5008 when a relation of the home schema grants anything to a role but
  // its owner, the schema's owner and the RLS roles, or those roles more
  // than SELECT, INSERT, UPDATE and DELETE (and USAGE on a sequence); when
  // the schema grants USAGE or CREATE outside the deployment, an RLS role
  // holds a grant option, a relation belongs to a role outside the
  // deployment, a view that the RLS roles read runs as its owner, or a
  // relation that the schema's owner can write carries a deferrable trigger
  // (components/home_schema_refusals.h). Looked at after the grants, for
  // what the owner's code did during the upgrade.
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

  // What follows a call as the owner that fails: the rollback of the whole
  // transaction (Abort), or the upgrade's own statements after the call is
  // undone (Undo, under a savepoint).
  enum class OnFailure { Abort, Undo };

  Result<std::optional<Version>> read_db_version();
  Result<std::optional<std::string>> read_system_value(std::string_view name, OnFailure on_failure = OnFailure::Abort);
  // Reads the stored version, records the plan and refuses what it needs
  // and lacks (refuse_before_changes).
  Result<void> plan_from_stored_version(const schema::source::SchemaSource& source);
  // The one place that calls as the owner, through a function made for the
  // call (owner_functions.h): `call`, then the session cleared, so that no
  // statement of the administrator's that follows meets what the owner's
  // code left. A failure to Undo is first rolled back to a savepoint taken
  // before the call, which undoes what the call set, and the session is
  // cleared after it too.
  template <typename T>
  qv_common::Result<T, connection::Error> call_as_owner(
      const std::function<qv_common::Result<T, connection::Error>()>& call, OnFailure on_failure);
  // The statements, each with `values` bound, or the first column of the
  // statement's rows (failures as map_system_db_error makes them), through
  // the owner's functions, made anew for the call.
  qv_common::Result<void, connection::Error> run_as_owner(const std::vector<std::string>& statements,
                                                          const std::vector<connection::Param>& values = {},
                                                          OnFailure on_failure = OnFailure::Abort);
  Result<std::optional<std::string>> read_as_owner(const sqlbuilder::Select& select, OnFailure on_failure);
  template <typename Statement>
  qv_common::Result<void, connection::Error> write_as_owner(const Statement& statement);
  Result<void> execute_refusals(const std::vector<std::string>& refusals);
  // The two RLS roles, for the looks at owners.
  std::vector<std::string> known_roles() const { return {roles_.in_project(), roles_.across_projects()}; }
  // The planned steps (deltas_), with the derived objects dropped before
  // and created after.
  Result<void> migrate(const schema::source::SchemaSource& source);
  // What the migration to `migrate`'s targets needs and lacks, before it
  // changes anything: the owner's TEMPORARY for a step that creates a
  // temporary table, the catalog's objects as the owner's, and no object of
  // another schema on what it drops (components/outside_dependents.h).
  Result<void> refuse_for_migration(const schema::source::SchemaSource& source, const plan::Migrate& migrate);
  // One batch of a migration as the owner; a statement that PostgreSQL
  // refuses for its dependents is 5008 naming those of other schemas.
  Result<void> execute_step(const std::vector<std::string>& statements);
  // 5008 naming the objects of other schemas that depend on what
  // `statement` drops or alters and that `refused`, its error, names; none
  // when there are none.
  Result<void> refuse_refused_dependents(const std::string& statement, const connection::Error& refused);

  // Reads the home schema's owner into quoted_owner_ (5008 without one).
  Result<void> load_owner();

  connection::Connection& connection_;
  const admin_pool::AdminPool& admin_;
  admin_pool::RlsRoles roles_;
  // The schema's owner, quoted as an identifier; set by load_owner.
  std::string quoted_owner_;
  // The calls as the owner so far, which number their functions.
  std::size_t owner_calls_ = 0;
  std::optional<plan::RecordedPlan> plan_;
  // The steps of a planned migration.
  std::vector<schema::source::Delta> deltas_;
};

// Every step of the upgrade, with the home schema of the transaction's pool.
Result<void> run_upgrade(UpgradeTransaction& transaction, const schema::source::SchemaSource& source);
// What the upgrade refuses before its first change (refuse_before_changes),
// on a session of `admin` in a transaction that is rolled back: nothing
// stays, neither the function through which it reads the stored version as
// the owner nor what the owner's code did. Without RLS roles it is refused
// (5009, kNoRoles) as the upgrade is.
Result<void> preflight_upgrade(const admin_pool::AdminPool& admin, const schema::source::SchemaSource& source);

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
