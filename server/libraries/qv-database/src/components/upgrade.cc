#include "components/upgrade.h"

#include <algorithm>
#include <cassert>
#include <ranges>
#include <utility>

#include "components/event_triggers.h"
#include "components/home_schema_handover.h"
#include "components/home_schema_owners.h"
#include "components/home_schema_refusals.h"
#include "components/outside_dependents.h"
#include "components/owner_functions.h"
#include "components/restored_objects.h"
#include "components/sql.h"
#include "connection/pg_connection_ext.h"
#include "connection/savepoint.h"
#include "connection/transaction.h"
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
// The transaction-local setting that hands a refused step's error to the
// look that names its dependents.
constexpr std::string_view kRefusedStepSetting = "qv.refused_step";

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

// The retired objects of the steps, newest step first, then the drops of
// every derived object.
std::vector<std::string> pre_batch(const std::vector<Delta>& deltas, const schema::source::DerivedScripts& scripts) {
  std::vector<std::string> pre;
  for (const Delta& delta : std::views::reverse(deltas)) append(pre, delta.retired);
  append(pre, scripts.drops);
  return pre;
}

// Every statement a migration runs as the owner, but the version's.
std::vector<std::string> migration_statements(const SchemaSource& source, const std::vector<Delta>& deltas) {
  const schema::source::DerivedScripts scripts = schema::source::derived_scripts(source);
  std::vector<std::string> statements = pre_batch(deltas, scripts);
  for (const Delta& delta : deltas) append(statements, delta.up);
  append(statements, scripts.creates);
  return statements;
}

// "the step to version 8", "the steps to versions 8, 9": the steps that
// create a temporary table (as the owner); empty for none.
std::string steps_creating_temporary_tables(const plan::Migrate& migrate, const std::vector<Delta>& deltas) {
  std::vector<std::string> targets;
  for (std::size_t at = 0; at < deltas.size(); ++at) {
    const bool creates = std::ranges::any_of(deltas[at].up, [](const std::string& text) {
      return text.find("CREATE TEMP TABLE") != std::string::npos ||
             text.find("CREATE TEMPORARY TABLE") != std::string::npos;
    });
    if (creates) targets.push_back(std::to_string(migrate.targets[at]));
  }
  if (targets.empty()) return {};
  std::string steps = targets.size() == 1 ? "the step to version " : "the steps to versions ";
  for (std::size_t at = 0; at < targets.size(); ++at) steps += (at > 0 ? ", " : "") + targets[at];
  return steps;
}

// A system table that an earlier build installed as another role, and that
// the owner may not read until the hand-over gives it the table.
bool unreadable_before_handover(const error::DbError& failure) {
  return failure.code == error::DbCode::ReadFailed && failure.client && failure.client->sqlstate == "42501";
}

// The looks at the home schema after the grants; `ahead` takes them before
// any change, for what the upgrade's grants and hand-over will give the
// RLS roles and the owner.
std::vector<std::string> home_schema_looks(const std::string& home, const std::string& in_project,
                                           const std::string& across_projects, bool ahead) {
  return {sql::refuse_outside_relation_grants_sql(home, in_project, across_projects),
          home_schema_refusals::refuse_schema_privileges_sql(home, in_project, across_projects),
          home_schema_refusals::refuse_grant_options_sql(home, in_project, across_projects),
          home_schema_refusals::refuse_foreign_relations_sql(home),
          home_schema_refusals::refuse_definer_views_sql(home, in_project, across_projects, ahead),
          home_schema_refusals::refuse_deferrable_triggers_sql(home, ahead)};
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
  QV_RETURN_IF_ERROR(clear_session());
  auto locked = ConnectionExecutor(connection_).run(lock_query(schema), &sea_query::op::fetch_one_scalar<bool>).get();
  if (!locked) return qv_common::fail(error::write_failed(std::move(locked).error()));
  if (!*locked) return qv_common::fail(error::upgrade_locked(schema.to_string()));
  return {};
}

// The roles are looked at before anything grants them a privilege, the
// event triggers before the administrator's first DDL (the function of the
// first call as the owner, which reads the stored version).
Result<void> UpgradeTransaction::refuse_before_changes(const SchemaSource& source) {
  const std::string home = admin_.schema().to_string();
  const std::string& in_project = roles_.in_project();
  const std::string& across_projects = roles_.across_projects();
  std::vector<std::string> looks = {sql::refuse_privileged_role_sql(in_project, across_projects),
                                    sql::refuse_privileged_role_sql(across_projects, across_projects),
                                    sql::refuse_shared_role_sql(in_project, home),
                                    sql::refuse_shared_role_sql(across_projects, home)};
  append(looks, home_schema_owners::owner_looks(home, known_roles()));
  append(looks, {sql::refuse_acting_as_schema_owner_sql(home),
                 event_triggers::refuse_unsafe_event_triggers_sql(home, in_project, across_projects),
                 home_schema_handover::refuse_objects_not_taken_over_sql(home),
                 home_schema_handover::refuse_objects_left_sql(home, false)});
  append(looks, home_schema_looks(home, in_project, across_projects, true));
  QV_RETURN_IF_ERROR(execute_refusals(looks));
  QV_RETURN_IF_ERROR(load_owner());
  auto planned = plan_from_stored_version(source);
  if (!planned && unreadable_before_handover(planned.error())) return {};
  return planned;
}

Result<void> UpgradeTransaction::load_owner() {
  auto owner = sea_query::op::fetch_one_scalar<std::string>(std::string(sql::kQuotedSchemaOwnerQuery),
                                                             {admin_.schema().to_string()}, connection_);
  if (!owner) return qv_common::fail(error::write_failed(std::move(owner).error()));
  quoted_owner_ = std::move(owner).value();
  return {};
}

// The hand-over reads pg_catalog alone; the owner's statements get the home
// schema's search path from the functions they run in.
Result<void> UpgradeTransaction::act_as_schema_owner(const config::schema::Schema& schema) {
  auto handed = connection_.execute_script(std::string(sql::kCatalogOnlySearchPath) + ";\n" +
                                           home_schema_handover::hand_objects_to_owner_sql(schema.to_string()));
  if (!handed) return qv_common::fail(error::write_failed(std::move(handed).error()));
  return load_owner();
}

// The last call as the owner fires what its writes deferred; a trigger that
// fires then runs inside the owner's function too. The session is then
// cleared as after every call, and nothing that the owner's code left in it
// stays to run at the caller's commit: a temporary table holding events
// that it deferred again cannot be dropped, which fails the upgrade, and the
// look after the grants refuses deferrable triggers on what else the owner
// can write.
Result<void> UpgradeTransaction::act_as_administrator() { return execute_as_owner({"SET CONSTRAINTS ALL IMMEDIATE"}); }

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

Result<void> UpgradeTransaction::clear_session() {
  auto cleared = connection_.execute_script(owner_functions::clear_session_script());
  if (!cleared) return qv_common::fail(error::write_failed(std::move(cleared).error()));
  return {};
}

// A failure that is not undone leaves the transaction aborted: PostgreSQL
// runs nothing but its rollback, which undoes the call's settings, cursors
// and temporary objects.
template <typename T>
qv_common::Result<T, connection::Error> UpgradeTransaction::call_as_owner(
    const std::function<qv_common::Result<T, connection::Error>()>& call, OnFailure on_failure) {
  std::optional<connection::Savepoint> savepoint;
  if (on_failure == OnFailure::Undo) {
    auto opened = connection::Savepoint::open(connection_);
    if (!opened) return qv_common::fail(std::move(opened).error());
    savepoint.emplace(std::move(opened).value());
  }
  qv_common::Result<T, connection::Error> result = call();
  if (!result && !savepoint) return result;
  if (!result) QV_RETURN_IF_ERROR(savepoint->rollback());
  QV_RETURN_IF_ERROR(connection_.execute_script(owner_functions::clear_session_script()));
  if (result && savepoint) QV_RETURN_IF_ERROR(savepoint->release());
  return result;
}

qv_common::Result<void, connection::Error> UpgradeTransaction::run_as_owner(
    const std::vector<std::string>& statements, const std::vector<connection::Param>& values, OnFailure on_failure) {
  assert(values.size() <= owner_functions::kMaxValues);
  const owner_functions::OwnerFunction function =
      owner_functions::run_function(quoted_owner_, admin_.schema().to_string(), ++owner_calls_);
  QV_RETURN_IF_ERROR(connection::execute_batch(connection_, function.make));
  std::vector<std::optional<std::string>> texts(statements.begin(), statements.end());
  return call_as_owner<void>(
      [&]() -> qv_common::Result<void, connection::Error> {
        QV_RETURN_IF_ERROR(sea_query::op::execute(
            function.call, {owner_functions::text_array(texts), owner_functions::values_array(values)}, connection_));
        return {};
      },
      on_failure);
}

template <typename Statement>
qv_common::Result<void, connection::Error> UpgradeTransaction::write_as_owner(const Statement& statement) {
  sea_query::builder::BuiltStatement built = sea_query::builder::build_sea_query(statement);
  return run_as_owner({built.sql}, built.values);
}

// A failure of the administrator's own statements that make the function is
// 5008 whatever it is (an audit that misses its table, say); the read's own
// failures are as map_system_db_error makes them.
Result<std::optional<std::string>> UpgradeTransaction::read_as_owner(const sqlbuilder::Select& select,
                                                                     OnFailure on_failure) {
  sea_query::builder::BuiltStatement built = sea_query::builder::build_sea_query(select);
  assert(built.values.size() <= owner_functions::kMaxValues);
  const owner_functions::OwnerFunction function =
      owner_functions::read_function(quoted_owner_, admin_.schema().to_string(), ++owner_calls_);
  auto made = connection::execute_batch(connection_, function.make);
  if (!made) return qv_common::fail(error::write_failed(std::move(made).error()));
  auto read = call_as_owner<std::optional<std::string>>(
      [&] {
        return sea_query::op::fetch_optional_scalar<std::string>(
            function.call, {built.sql, owner_functions::values_array(built.values)}, connection_);
      },
      on_failure);
  if (!read) return qv_common::fail(pool::state::map_system_db_error(std::move(read).error()));
  return std::move(read).value();
}

Result<std::optional<std::string>> UpgradeTransaction::read_system_value(std::string_view name,
                                                                         OnFailure on_failure) {
  return read_as_owner(pool::state::system_value_query(name), on_failure);
}

// A missing system table counts as no row, and a table that the owner
// cannot read yet leaves the plan until the hand-over: the failed read is
// undone.
Result<std::optional<Version>> UpgradeTransaction::read_db_version() {
  auto value = read_system_value(pool::state::kDbVersionRow, OnFailure::Undo);
  if (!value && value.error().code == error::DbCode::SystemTableMissing) return std::optional<Version>();
  if (!value) return qv_common::fail(std::move(value).error());
  return pool::state::version_row(pool::state::kDbVersionRow, *value);
}

Result<void> UpgradeTransaction::plan_from_stored_version(const SchemaSource& source) {
  const Version catalog = source.current_version();
  QV_ASSIGN_OR_RETURN(std::optional<Version> stored, read_db_version());
  plan_ = plan::RecordedPlan{plan::plan_upgrade(stored, catalog), catalog};
  if (const auto* ahead = std::get_if<plan::Ahead>(&plan_->action)) {
    return qv_common::fail(error::version_ahead(std::to_string(ahead->stored)));
  }
  const auto* migrate_to = std::get_if<plan::Migrate>(&plan_->action);
  if (migrate_to == nullptr) return {};
  QV_ASSIGN_OR_RETURN(deltas_, deltas_of(source, *stored, *migrate_to));
  return refuse_for_migration(source, *migrate_to);
}

Result<void> UpgradeTransaction::refuse_for_migration(const SchemaSource& source, const plan::Migrate& migrate) {
  const std::string home = admin_.schema().to_string();
  std::vector<std::string> looks;
  if (std::string steps = steps_creating_temporary_tables(migrate, deltas_); !steps.empty()) {
    looks.push_back(sql::refuse_owner_without_temporary_sql(home, steps));
  }
  looks.push_back(home_schema_handover::refuse_objects_left_sql(home, true));
  looks.push_back(outside_dependents::refuse_outside_dependents_sql(
      home, outside_dependents::dropped_objects(migration_statements(source, deltas_))));
  return execute_refusals(looks);
}

Result<void> UpgradeTransaction::upgrade_db_version(const SchemaSource& source) {
  if (!plan_) QV_RETURN_IF_ERROR(plan_from_stored_version(source));
  const plan::UpgradeAction& action = plan_->action;
  if (std::holds_alternative<plan::Install>(action)) {
    QV_RETURN_IF_ERROR(execute_as_owner(schema::source::install_batch(source)));
    return set_db_version(plan_->catalog_version);
  }
  if (std::holds_alternative<plan::Migrate>(action)) QV_RETURN_IF_ERROR(migrate(source));
  return execute_as_owner(
      restored_objects::restore_sql(admin_.schema().to_string(), restored_objects::restored_objects(source)));
}

// Retired objects newest step first and every derived object go first; then
// each step; then the version; then the derived objects again.
Result<void> UpgradeTransaction::migrate(const SchemaSource& source) {
  schema::source::DerivedScripts scripts = schema::source::derived_scripts(source);
  QV_RETURN_IF_ERROR(execute_step(pre_batch(deltas_, scripts)));
  for (const Delta& delta : deltas_) QV_RETURN_IF_ERROR(execute_step(delta.up));
  QV_RETURN_IF_ERROR(set_db_version(source.current_version()));
  return execute_step(scripts.creates);
}

// PostgreSQL decides whether a dependent stands in a statement's way; the
// statement it refused is the one its error's context quotes, and the
// objects of other schemas that depend on what that statement drops or
// alters, and that the error names, are named as the look before the
// migration names them. The error's text reaches the look as a
// transaction-local setting, under a savepoint that undoes it.
Result<void> UpgradeTransaction::execute_step(const std::vector<std::string>& statements) {
  if (statements.empty()) return {};
  auto ran = run_as_owner(statements, {}, OnFailure::Undo);
  if (ran) return {};
  connection::Error refused = std::move(ran).error();
  const auto statement = std::find_if(statements.begin(), statements.end(), [&](const std::string& text) {
    return refused.context.find(text) != std::string::npos;
  });
  if (refused.kind == connection::ErrorKind::Server &&
      outside_dependents::refused_for_dependents(refused.sqlstate) && statement != statements.end()) {
    QV_RETURN_IF_ERROR(refuse_refused_dependents(*statement, refused));
  }
  return qv_common::fail(error::write_failed(std::move(refused)));
}

Result<void> UpgradeTransaction::refuse_refused_dependents(const std::string& statement,
                                                          const connection::Error& refused) {
  auto savepoint = connection::Savepoint::open(connection_);
  if (!savepoint) return qv_common::fail(error::write_failed(std::move(savepoint).error()));
  auto noted = connection_.execute("SELECT pg_catalog.set_config($1, $2, true)",
                                   {std::string(kRefusedStepSetting), refused.message + "\n" + refused.detail});
  if (!noted) return qv_common::fail(error::write_failed(std::move(noted).error()));
  QV_RETURN_IF_ERROR(execute_refusals({outside_dependents::refuse_refused_dependents_sql(
      admin_.schema().to_string(), outside_dependents::altered_objects({statement}), kRefusedStepSetting)}));
  auto undone = savepoint->rollback();
  if (!undone) return qv_common::fail(error::write_failed(std::move(undone).error()));
  return {};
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
  return execute_refusals(home_schema_looks(schema.to_string(), roles_.in_project(), roles_.across_projects(), false));
}

// The refusals read the catalogs through functions that a schema on the
// search path could capture: they run with a search path of pg_catalog
// alone, under a savepoint whose rollback leaves the session's settings as
// they were (they change nothing else). They go to the server as one
// script, which stops at the first refusal.
Result<void> UpgradeTransaction::execute_refusals(const std::vector<std::string>& refusals) {
  auto savepoint = connection::Savepoint::open(connection_);
  if (!savepoint) return qv_common::fail(error::write_failed(std::move(savepoint).error()));
  std::string script(sql::kCatalogOnlySearchPath);
  for (const std::string& refusal : refusals) script += ";\n" + refusal;
  auto refused = connection_.execute_script(script);
  if (!refused) return qv_common::fail(error::write_failed(std::move(refused).error()));
  auto undone = savepoint->rollback();
  if (!undone) return qv_common::fail(error::write_failed(std::move(undone).error()));
  return {};
}

// Nothing changes before the hand-over: every look, and the read of the
// stored version as the owner, come first.
Result<void> run_upgrade(UpgradeTransaction& transaction, const SchemaSource& source) {
  const config::schema::Schema& schema = transaction.admin().schema();
  QV_RETURN_IF_ERROR(transaction.lock_schema_upgrades(schema));
  QV_RETURN_IF_ERROR(transaction.refuse_before_changes(source));
  QV_RETURN_IF_ERROR(transaction.act_as_schema_owner(schema));
  QV_RETURN_IF_ERROR(transaction.ensure_system_table());
  QV_RETURN_IF_ERROR(transaction.upgrade_db_version(source));
  QV_RETURN_IF_ERROR(transaction.upgrade_quorvale_edition());
  QV_RETURN_IF_ERROR(transaction.grant_rls_role_privileges(schema));
  QV_RETURN_IF_ERROR(transaction.act_as_administrator());
  return transaction.refuse_outside_grants(schema);
}

Result<void> preflight_upgrade(const admin_pool::AdminPool& admin, const SchemaSource& source) {
  auto lease = admin.pool().acquire();
  if (!lease) return qv_common::fail(error::read_failed(std::move(lease).error()));
  auto transaction = connection::Transaction::begin(**lease);
  if (!transaction) return qv_common::fail(error::read_failed(std::move(transaction).error()));
  auto upgrading = UpgradeTransaction::open(**lease, admin);
  if (!upgrading) {
    return qv_common::fail(
        error::read_failed(connection::client_error(connection::ErrorKind::Io, std::move(upgrading).error())));
  }
  QV_RETURN_IF_ERROR(upgrading->clear_session());
  QV_RETURN_IF_ERROR(upgrading->refuse_before_changes(source));
  auto undone = transaction->rollback();
  if (!undone) return qv_common::fail(error::read_failed(std::move(undone).error()));
  return {};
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
