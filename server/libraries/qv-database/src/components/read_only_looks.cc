/*
 * Runs the given checks in one pooled session: an empty list returns at once without leasing a
 * session; otherwise it sets the catalog-only search path, runs each look, and rolls back, and any
 * connection error becomes read_failed.
 */
#include "components/read_only_looks.h"

#include "components/sql.h"
#include "connection/pg_connection_ext.h"
#include "connection/transaction.h"

namespace components::read_only_looks {

qv_common::Result<void, error::DbError> run_looks(const pool::Pool& pool, const std::vector<std::string>& looks) {
  if (looks.empty()) return {};
  auto looked = [&]() -> qv_common::Result<void, connection::Error> {
    QV_ASSIGN_OR_RETURN(pool::Lease lease, pool.acquire());
    QV_ASSIGN_OR_RETURN(connection::Transaction transaction, connection::Transaction::begin(*lease));
    QV_RETURN_IF_ERROR(connection::execute_batch(*lease, {std::string(sql::kCatalogOnlySearchPath)}));
    QV_RETURN_IF_ERROR(connection::execute_batch(*lease, looks));
    // Rolled back, not committed, so nothing a look does outlasts the call.
    return transaction.rollback();
  }();
  if (!looked) return qv_common::fail(error::read_failed(std::move(looked).error()));
  return {};
}

}  // namespace components::read_only_looks
