#pragma once

// Looks that preflight and the state check make at the database, each a DO
// block that raises an exception naming what it found and changes nothing:
// the same texts that the upgrade runs before its first change, or after
// its grants, where it fails with 5008 instead.

#include <string>
#include <vector>

#include "error/db_error.h"
#include "pool/pool.h"
#include "result.h"

namespace components::read_only_looks {

// Runs `looks` in order on a session of `pool`, inside a transaction that
// it rolls back, under a search path of pg_catalog, then pg_temp, for that
// transaction: nothing of a schema that a lesser role can create in answers
// for pg_catalog. The first look that raises, or any other failure, is 5009
// with the client's error. No looks take no session.
qv_common::Result<void, error::DbError> run_looks(const pool::Pool& pool, const std::vector<std::string>& looks);

}  // namespace components::read_only_looks
