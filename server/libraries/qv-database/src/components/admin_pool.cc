/*
 * Runs the privileged pool's work: open requires a home schema and sets every session's search
 * path to pg_catalog, then pg_temp; RlsRoles::parse validates the two role names; each check and
 * provisioning step takes a lease from the same pool. Connection errors inside an operation are
 * gathered by a lambda that is called at once, then mapped a single time to a DbError kind at the
 * end. Provisioning first hashes the owner's password on one lease, then runs its batch in a
 * transaction with that verifier passed as a secret setting.
 */
#include "components/admin_pool.h"

#include <utility>

#include "components/provision.h"
#include "components/sql.h"
#include "components/upgrade_privileges.h"
#include "config/name.h"
#include "connection/password.h"
#include "connection/pg_connection_ext.h"
#include "connection/transaction.h"
#include "pool/session.h"
#include "pool/state.h"
#include "sea_query/op.h"

namespace components::admin_pool {
namespace {

// The SCRAM-SHA-256 verifier of the owner's password, computed by libpq on a
// session of `pool` without asking the server.
Result<std::string> owner_password_hash(const pool::Pool& pool, const provision::ProvisionRequest& request) {
  // The lambda lets QV_ASSIGN_OR_RETURN propagate connection::Error, and the lease goes out of
  // scope when the lambda returns.
  auto hashed = [&]() -> qv_common::Result<std::string, connection::Error> {
    QV_ASSIGN_OR_RETURN(pool::Lease lease, pool.acquire());
    return connection::encrypt_password(*lease, request.owner_password(), request.owner());
  }();
  // A failed acquire and a failed hash both become write_failed.
  if (!hashed) return qv_common::fail(error::write_failed(std::move(hashed).error()));
  return std::move(hashed).value();
}

}  // namespace

qv_common::Result<RlsRoles, std::string> RlsRoles::parse(std::string_view in_project,
                                                         std::string_view across_projects) {
  // Both names are checked before the comparisons below, so those compare the checked forms, and a
  // fault in in_project is reported before one in across_projects.
  QV_ASSIGN_OR_RETURN(std::string checked_in_project, config::name::checked_role_name("in_project", in_project));
  QV_ASSIGN_OR_RETURN(std::string checked_across, config::name::checked_role_name("across_projects", across_projects));
  QV_RETURN_IF_ERROR(config::name::not_group_role("in_project", checked_in_project, sql::kAcrossProjectsGroup));
  QV_RETURN_IF_ERROR(config::name::not_group_role("across_projects", checked_across, sql::kAcrossProjectsGroup));
  // This runs last, so a name equal to the group role is reported as that rather than as a
  // duplicate.
  QV_RETURN_IF_ERROR(config::name::distinct_roles("across_projects", checked_across, "in_project", checked_in_project));
  return RlsRoles(std::move(checked_in_project), std::move(checked_across));
}

qv_common::Result<AdminPool, std::string> AdminPool::open(std::string_view conninfo,
                                                          std::optional<config::schema::Schema> schema,
                                                          std::optional<RlsRoles> roles, pool::PoolOptions options) {
  // The schema is tested before the conninfo is parsed, so a configuration missing both reports
  // kNoSchema.
  if (!schema) return qv_common::fail(std::string(kNoSchema));
  auto sessions = pool::session::session_conninfo(conninfo, {{"search_path", "pg_catalog,pg_temp"}});
  if (!sessions) return qv_common::fail(connection::describe(sessions.error()));
  // Roles may be absent here; only roles() refuses them later.
  return AdminPool(std::move(*schema), std::move(roles), pool::Pool(std::move(*sessions), std::move(options)));
}

qv_common::Result<RlsRoles, std::string> AdminPool::roles() const {
  if (!roles_) return qv_common::fail(std::string(kNoRoles));
  return *roles_;
}

Result<void> AdminPool::check_pg_min_version() const { return pool::state::check_pg_min_version(pool_); }

// The query reads pg_catalog under a search path of pg_catalog alone, in a
// transaction that changes nothing.
Result<void> AdminPool::check_upgrader_permissions() const {
  auto missing = [&]() -> qv_common::Result<std::optional<std::string>, connection::Error> {
    QV_ASSIGN_OR_RETURN(pool::Lease lease, pool_.acquire());
    QV_ASSIGN_OR_RETURN(connection::Transaction transaction, connection::Transaction::begin(*lease));
    // This runs on the leased session inside the transaction and before the query.
    QV_RETURN_IF_ERROR(connection::execute_batch(*lease, {std::string(sql::kCatalogOnlySearchPath)}));
    QV_ASSIGN_OR_RETURN(std::optional<std::string> privilege,
                        sea_query::op::fetch_optional_scalar<std::string>(
                            std::string(upgrade_privileges::kMissingPrivilegeQuery), {schema_.to_string()}, *lease));
    // The transaction is rolled back, not committed, and a failing rollback counts as a failed
    // read.
    QV_RETURN_IF_ERROR(transaction.rollback());
    return privilege;
  }();
  if (!missing) return qv_common::fail(error::read_failed(std::move(missing).error()));
  // No row, or a null result, means no privilege is missing.
  if (!*missing) return {};
  return qv_common::fail(error::missing_privilege(std::move(**missing)));
}

Result<void> AdminPool::provision_schema(const provision::ProvisionRequest& request) const {
  // If hashing fails, the function returns before any provisioning statement runs.
  QV_ASSIGN_OR_RETURN(std::string password_hash, owner_password_hash(pool_, request));
  // The verifier, not the request's password, is the value passed under kOwnerPasswordSetting.
  return sql::execute_batch_tx_with_secrets(pool_, provision::provision_batch(request),
                                            {{std::string(sql::kOwnerPasswordSetting), std::move(password_hash)}});
}

}  // namespace components::admin_pool
