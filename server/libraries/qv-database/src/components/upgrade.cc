#include "components/upgrade.h"

#include <cassert>
#include <ranges>
#include <utility>

#include "components/home_schema_handover.h"
#include "components/home_schema_owners.h"
#include "components/home_schema_refusals.h"
#include "components/outside_dependents.h"
#include "components/owner_functions.h"
#include "components/restored_objects.h"
#include "components/sql.h"
#include "connection/pg_connection_ext.h"
#include "connection/savepoint.h"
#include "edition/edition.h"
#include "pool/state.h"
#include "schema/quorvale_system.h"
#include "schema/render.h"
#include "sea_query/builder.h"
#include "sea_query/executor.h"

namespace components::upgrade {
namespace {

using edition::QuorvaleEdition;
using schema::QuorvaleSystem;
using schema::source::Delta;
using schema::source::SchemaSource;
using sea_query::executor::ConnectionExecutor;

constexpr std::string_view kLockKeyPrefix = "upgrade:schema:";

void append(std::vector<std::string>& texts, const std::vector<std::string>& more) {
  texts.insert(texts.end(), more.begin(), more.end());
}

// The steps to every target, asked for before any statement runs.
Result<std::vector<Delta>> deltas_of(const SchemaSource& source, Version stored, const plan::Migrate& migrate) {
  // There is no step to version 1: it is where the steps start from.
  if (stored == 0) {
    return qv_common::fail(
        error::invalid_system_value(error::cannot_migrate_message(stored, "no version step leads to version 1")));
  }
  std::vector<Delta> deltas;
  for (Version target : migrate.targets) {
    auto delta = source.delta(target);
    if (!delta) {
      return qv_common::fail(error::invalid_system_value(error::cannot_migrate_message(stored, delta.error())));
    }
    deltas.push_back(std::move(delta).value());
  }
  return deltas;
}

sqlbuilder::Insert system_row_insert(std::string_view name, std::string value) {
  sqlbuilder::Insert insert;
  insert.into(QuorvaleSystem::Table)
      .columns({QuorvaleSystem::Name, QuorvaleSystem::Value})
      .values({sqlbuilder::val(std::string(name)), sqlbuilder::val(std::move(value))});
  return insert;
}

}  // namespace

qv_common::Result<UpgradeTransaction, std::string> UpgradeTransaction::open(connection::Connection& connection,
                                                                            const admin_pool::AdminPool& admin) {
  QV_ASSIGN_OR_RETURN(admin_pool::RlsRoles roles, admin.roles());
  return UpgradeTransaction(connection, admin, std::move(roles));
}

// The upgrade starts from a cleared session, whose search path is
// pg_catalog, then pg_temp, for the transaction: nothing of the owner's is
// found by a name in any statement of the administrator's, nor by what fires
// on one.
Result<void> UpgradeTransaction::lock_schema_upgrades(const config::schema::Schema& schema) {
  QV_RETURN_IF_ERROR(execute_batch(owner_functions::clear_session_sql()));
  auto locked = ConnectionExecutor(connection_).run(lock_query(schema), &sea_query::op::fetch_one_scalar<bool>).get();
  if (!locked) return qv_common::fail(error::write_failed(std::move(locked).error()));
  if (!*locked) return qv_common::fail(error::upgrade_locked(schema.to_string()));
  return {};
}

Result<void> UpgradeTransaction::refuse_unsafe_roles(const config::schema::Schema& schema) {
  const std::string& in_project = roles_.in_project();
  const std::string& across_projects = roles_.across_projects();
  return execute_refusals({sql::refuse_privileged_role_sql(in_project, across_projects),
                           sql::refuse_privileged_role_sql(across_projects, across_projects),
                           sql::refuse_shared_role_sql(in_project, schema.to_string()),
                           sql::refuse_shared_role_sql(across_projects, schema.to_string())});
}

Result<void> UpgradeTransaction::refuse_unfit_owners(const config::schema::Schema& schema) {
  return execute_refusals(home_schema_owners::owner_looks(schema.to_string(), known_roles()));
}

// The look and the handover read pg_catalog alone; the owner's statements
// get the home schema's search path from the functions they run in.
Result<void> UpgradeTransaction::act_as_schema_owner(const config::schema::Schema& schema) {
  QV_RETURN_IF_ERROR(execute_batch({std::string(sql::kCatalogOnlySearchPath),
                                    sql::refuse_acting_as_schema_owner_sql(schema.to_string()),
                                    home_schema_handover::hand_objects_to_owner_sql(schema.to_string())}));
  auto owner = sea_query::op::fetch_one_scalar<std::string>(std::string(sql::kQuotedSchemaOwnerQuery),
                                                             {schema.to_string()}, connection_);
  if (!owner) return qv_common::fail(error::write_failed(std::move(owner).error()));
  quoted_owner_ = std::move(owner).value();
  return {};
}

// The last call as the owner fires what its writes deferred; a trigger that
// fires then runs inside the owner's function too. Then nothing that the
// owner's code left in the session stays to run at the caller's commit: a
// temporary table holding events that it deferred again cannot be dropped,
// which fails the upgrade, and the look after the grants refuses deferrable
// triggers on what else the owner can write.
Result<void> UpgradeTransaction::act_as_administrator() {
  QV_RETURN_IF_ERROR(execute_as_owner({"SET CONSTRAINTS ALL IMMEDIATE"}));
  return execute_batch(owner_functions::clear_session_sql());
}

Result<void> UpgradeTransaction::ensure_system_table() {
  return execute_as_owner({schema::render::render_schema(schema::create_system_table())});
}

Result<void> UpgradeTransaction::execute_batch(const std::vector<std::string>& statements) {
  auto ran = connection::execute_batch(connection_, statements);
  if (!ran) return qv_common::fail(error::write_failed(std::move(ran).error()));
  return {};
}

Result<void> UpgradeTransaction::execute_as_owner(const std::vector<std::string>& statements) {
  if (statements.empty()) return {};
  auto ran = run_as_owner(statements);
  if (!ran) return qv_common::fail(error::write_failed(std::move(ran).error()));
  return {};
}

Result<void> UpgradeTransaction::set_db_version(Version version) {
  auto written = write_as_owner(db_version_upsert(version));
  if (!written) return qv_common::fail(error::write_failed(std::move(written).error()));
  return {};
}

qv_common::Result<void, connection::Error> UpgradeTransaction::run_as_owner(
    const std::vector<std::string>& statements, const std::vector<connection::Param>& values) {
  assert(values.size() <= owner_functions::kMaxValues);
  owner_functions::OwnerFunction function =
      owner_functions::run_function(quoted_owner_, admin_.schema().to_string(), ++owner_calls_);
  QV_RETURN_IF_ERROR(connection::execute_batch(connection_, function.make));
  std::vector<std::optional<std::string>> texts(statements.begin(), statements.end());
  auto ran = sea_query::op::execute(
      function.call, {owner_functions::text_array(texts), owner_functions::values_array(values)}, connection_);
  if (!ran) return qv_common::fail(std::move(ran).error());
  return {};
}

template <typename Statement>
qv_common::Result<void, connection::Error> UpgradeTransaction::write_as_owner(const Statement& statement) {
  sea_query::builder::BuiltStatement built = sea_query::builder::build_sea_query(statement);
  return run_as_owner({built.sql}, built.values);
}

qv_common::Result<std::optional<std::string>, connection::Error> UpgradeTransaction::read_as_owner(
    const sqlbuilder::Select& select) {
  sea_query::builder::BuiltStatement built = sea_query::builder::build_sea_query(select);
  assert(built.values.size() <= owner_functions::kMaxValues);
  owner_functions::OwnerFunction function =
      owner_functions::read_function(quoted_owner_, admin_.schema().to_string(), ++owner_calls_);
  QV_RETURN_IF_ERROR(connection::execute_batch(connection_, function.make));
  return sea_query::op::fetch_optional_scalar<std::string>(
      function.call, {built.sql, owner_functions::values_array(built.values)}, connection_);
}

Result<std::optional<std::string>> UpgradeTransaction::read_system_value(std::string_view name) {
  auto value = read_as_owner(pool::state::system_value_query(name));
  if (!value) return qv_common::fail(pool::state::map_system_db_error(std::move(value).error()));
  return std::move(value).value();
}

Result<void> UpgradeTransaction::upgrade_db_version(const SchemaSource& source) {
  const Version catalog = source.current_version();
  QV_ASSIGN_OR_RETURN(std::optional<Version> stored, read_db_version());
  plan_ = plan::RecordedPlan{plan::plan_upgrade(stored, catalog), catalog};
  const plan::UpgradeAction& action = plan_->action;
  if (std::holds_alternative<plan::Install>(action)) {
    QV_RETURN_IF_ERROR(execute_as_owner(schema::source::install_batch(source)));
    return set_db_version(catalog);
  }
  if (const auto* ahead = std::get_if<plan::Ahead>(&action)) {
    return qv_common::fail(error::version_ahead(std::to_string(ahead->stored)));
  }
  if (const auto* migrate_to = std::get_if<plan::Migrate>(&action)) {
    QV_RETURN_IF_ERROR(migrate(source, *stored, *migrate_to));
  }
  return execute_as_owner(
      restored_objects::restore_sql(admin_.schema().to_string(), restored_objects::restored_objects(source)));
}

// A missing system table counts as no row. The failed read would abort the
// caller's transaction, so it runs under a savepoint that undoes it.
Result<std::optional<Version>> UpgradeTransaction::read_db_version() {
  auto savepoint = connection::Savepoint::open(connection_);
  if (!savepoint) return qv_common::fail(error::read_failed(std::move(savepoint).error()));
  auto value = read_system_value(pool::state::kDbVersionRow);
  if (!value && value.error().code == error::DbCode::SystemTableMissing) {
    auto undone = savepoint->rollback();
    if (!undone) return qv_common::fail(error::read_failed(std::move(undone).error()));
    return std::optional<Version>();
  }
  if (!value) return qv_common::fail(std::move(value).error());
  auto stored = pool::state::version_row(pool::state::kDbVersionRow, *value);
  if (!stored) return stored;
  auto released = savepoint->release();
  if (!released) return qv_common::fail(error::read_failed(std::move(released).error()));
  return stored;
}

// Retired objects newest step first and every derived object go first; then
// each step; then the version; then the derived objects again.
Result<void> UpgradeTransaction::migrate(const SchemaSource& source, Version stored, const plan::Migrate& migrate) {
  QV_ASSIGN_OR_RETURN(std::vector<Delta> deltas, deltas_of(source, stored, migrate));
  schema::source::DerivedScripts scripts = schema::source::derived_scripts(source);
  std::vector<std::string> pre;
  for (const Delta& delta : std::views::reverse(deltas)) append(pre, delta.retired);
  append(pre, scripts.drops);
  QV_RETURN_IF_ERROR(refuse_outside_dependents(pre, deltas));
  QV_RETURN_IF_ERROR(execute_as_owner(pre));
  for (const Delta& delta : deltas) QV_RETURN_IF_ERROR(execute_as_owner(delta.up));
  QV_RETURN_IF_ERROR(set_db_version(source.current_version()));
  return execute_as_owner(scripts.creates);
}

Result<void> UpgradeTransaction::refuse_outside_dependents(const std::vector<std::string>& pre,
                                                           const std::vector<Delta>& deltas) {
  std::vector<std::string> objects = outside_dependents::altered_objects(pre);
  for (const Delta& delta : deltas) append(objects, outside_dependents::altered_objects(delta.up));
  return execute_refusals({outside_dependents::refuse_outside_dependents_sql(admin_.schema().to_string(), objects)});
}

Result<void> UpgradeTransaction::upgrade_quorvale_edition() {
  QV_ASSIGN_OR_RETURN(std::optional<std::string> stored, read_system_value(pool::state::kEditionRow));
  const QuorvaleEdition build;
  qv_common::Result<void, connection::Error> written;
  if (!stored) {
    written = write_as_owner(edition_insert());
  } else if (!build.is_compatible(*stored)) {
    return qv_common::fail(
        error::edition_not_upgradable(error::not_upgradable_message(*stored, QuorvaleEdition::kMarker)));
  } else if (build.requires_upgrade(*stored)) {
    written = write_as_owner(edition_update());
  }
  if (!written) return qv_common::fail(error::edition_write_failed(std::move(written).error()));
  return {};
}

Result<void> UpgradeTransaction::grant_rls_role_privileges(const config::schema::Schema& schema) {
  std::vector<std::string> grants = sql::grant_rls_role_privileges_sql(schema.to_string(), roles_.in_project());
  append(grants, sql::grant_rls_role_privileges_sql(schema.to_string(), roles_.across_projects()));
  return execute_as_owner(grants);
}

Result<void> UpgradeTransaction::refuse_outside_grants(const config::schema::Schema& schema) {
  const std::string home = schema.to_string();
  const std::string& in_project = roles_.in_project();
  const std::string& across_projects = roles_.across_projects();
  return execute_refusals({sql::refuse_outside_relation_grants_sql(home, in_project, across_projects),
                           home_schema_refusals::refuse_schema_privileges_sql(home, in_project, across_projects),
                           home_schema_refusals::refuse_grant_options_sql(home, in_project, across_projects),
                           home_schema_refusals::refuse_foreign_relations_sql(home),
                           home_schema_refusals::refuse_definer_views_sql(home, in_project, across_projects),
                           home_schema_refusals::refuse_deferrable_triggers_sql(home)});
}

// The refusals read the catalogs through functions that a schema on the
// search path could capture: they run with a search path of pg_catalog
// alone, under a savepoint whose rollback leaves the session's settings as
// they were (they change nothing else).
Result<void> UpgradeTransaction::execute_refusals(std::vector<std::string> refusals) {
  auto savepoint = connection::Savepoint::open(connection_);
  if (!savepoint) return qv_common::fail(error::write_failed(std::move(savepoint).error()));
  refusals.insert(refusals.begin(), std::string(sql::kCatalogOnlySearchPath));
  QV_RETURN_IF_ERROR(execute_batch(refusals));
  auto undone = savepoint->rollback();
  if (!undone) return qv_common::fail(error::write_failed(std::move(undone).error()));
  return {};
}

// The RLS roles are looked at before anything grants them a privilege, and
// the relations after every grant. Everything in between reads and writes
// the home schema, and runs as its owner, inside the owner's functions.
Result<void> run_upgrade(UpgradeTransaction& transaction, const SchemaSource& source) {
  const config::schema::Schema& schema = transaction.admin().schema();
  QV_RETURN_IF_ERROR(transaction.lock_schema_upgrades(schema));
  QV_RETURN_IF_ERROR(transaction.refuse_unsafe_roles(schema));
  QV_RETURN_IF_ERROR(transaction.refuse_unfit_owners(schema));
  QV_RETURN_IF_ERROR(transaction.act_as_schema_owner(schema));
  QV_RETURN_IF_ERROR(transaction.ensure_system_table());
  QV_RETURN_IF_ERROR(transaction.upgrade_db_version(source));
  QV_RETURN_IF_ERROR(transaction.upgrade_quorvale_edition());
  QV_RETURN_IF_ERROR(transaction.grant_rls_role_privileges(schema));
  QV_RETURN_IF_ERROR(transaction.act_as_administrator());
  return transaction.refuse_outside_grants(schema);
}

sqlbuilder::Select lock_query(const config::schema::Schema& schema) {
  using sqlbuilder::func;
  using sqlbuilder::val;
  sqlbuilder::Select select;
  select.expr(func("pg_catalog.pg_try_advisory_xact_lock",
                   {func("pg_catalog.hashtextextended",
                         {val(std::string(kLockKeyPrefix) + schema.to_string()), val(std::int64_t{0})})}));
  return select;
}

sqlbuilder::Insert db_version_upsert(Version version) {
  sqlbuilder::Insert insert = system_row_insert(pool::state::kDbVersionRow, std::to_string(version));
  insert.on_conflict(sqlbuilder::OnConflict({QuorvaleSystem::Name}).update_columns({QuorvaleSystem::Value}));
  return insert;
}

sqlbuilder::Insert edition_insert() {
  return system_row_insert(pool::state::kEditionRow, std::string(QuorvaleEdition::kMarker));
}

sqlbuilder::Update edition_update() {
  sqlbuilder::Update update;
  update.table(QuorvaleSystem::Table)
      .set(QuorvaleSystem::Value, sqlbuilder::val(std::string(QuorvaleEdition::kMarker)))
      .and_where(sqlbuilder::col(QuorvaleSystem::Name).eq(sqlbuilder::val(std::string(pool::state::kEditionRow))));
  return update;
}

}  // namespace components::upgrade
