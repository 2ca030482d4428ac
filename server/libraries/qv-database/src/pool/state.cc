/*
 * Reads rows of the system table and the server's version, and compares them with constants of
 * this build. Each check builds one statement with the query builder, runs it through a
 * PoolExecutor over the given pool, and turns a client failure into a DbError, either through
 * map_system_db_error or as read_failed. Row values are fetched as text and parsed into a Version
 * afterwards, so a row holding non-digits fails as an invalid system value rather than as a decode
 * error. The checks share no state.
 */
#include "pool/state.h"

#include <charconv>
#include <utility>

#include "edition/edition.h"
#include "schema/quorvale_system.h"
#include "sea_query/catalog.h"
#include "sqlbuilder/select.h"

namespace pool::state {
namespace {

using edition::QuorvaleEdition;
using schema::QuorvaleSystem;
using sea_query::executor::PoolExecutor;
using sea_query::executor::SeaExecutor;

}  // namespace

// The row name is bound as a parameter value, not spliced into the SQL text.
sqlbuilder::Select system_value_query(std::string_view name) {
  sqlbuilder::Select select;
  select.expr(sqlbuilder::col(QuorvaleSystem::Value))
      .from(QuorvaleSystem::Table)
      .and_where(sqlbuilder::col(QuorvaleSystem::Name).eq(sqlbuilder::val(std::string(name))));
  return select;
}

sqlbuilder::Select server_version_query() {
  sqlbuilder::Select select;
  // The setting comes back as text and is cast to int in SQL, so the column arrives as int4, the
  // only type fetch_optional_scalar<std::int32_t> accepts.
  select.expr(sqlbuilder::cast(sea_query::catalog::current_setting("server_version_num"), "int"));
  return select;
}

Result<std::optional<std::string>> read_system_value(const SeaExecutor& executor, std::string_view name) {
  // Fetching as std::string needs a text-like "value" column; a NULL value or another type fails
  // in decoding and ends up as read_failed.
  auto value = executor.run(system_value_query(name), &sea_query::op::fetch_optional_scalar<std::string>).get();
  if (!value) return qv_common::fail(map_system_db_error(std::move(value).error()));
  return std::move(value).value();
}

error::DbError map_system_db_error(connection::Error client) {
  // Only a server error with SQLSTATE 42P01 (undefined table) maps to system_table_missing; every
  // other failure keeps the client's error inside read_failed.
  if (client.kind == connection::ErrorKind::Server && client.sqlstate == "42P01") return error::system_table_missing();
  return error::read_failed(std::move(client));
}

std::optional<Version> parse_version(std::string_view text) {
  Version version = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
  // from_chars skips no whitespace and must consume all of the text: "12" gives 12, while "12a", "
  // 12" and a number too large for Version (result_out_of_range) all give none.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return version;
}

Result<std::optional<Version>> version_row(std::string_view row, const std::optional<std::string>& value) {
  // A missing row is not an error here; each caller decides what absence means.
  if (!value) return std::optional<Version>();
  std::optional<Version> version = parse_version(*value);
  if (!version) return qv_common::fail(error::invalid_system_value(error::integer_value_message(row, *value)));
  return version;
}

Result<std::optional<Version>> db_version(const SeaExecutor& executor) {
  QV_ASSIGN_OR_RETURN(std::optional<std::string> value, read_system_value(executor, kDbVersionRow));
  return version_row(kDbVersionRow, value);
}

Result<void> check_quorvale_version(const Pool& pool) {
  QV_ASSIGN_OR_RETURN(std::optional<std::string> value, read_system_value(PoolExecutor(pool), kQuorvaleVersionRow));
  QV_ASSIGN_OR_RETURN(std::optional<Version> layout, version_row(kQuorvaleVersionRow, value));
  // Layouts before the row existed count as 1.
  std::int64_t found = layout.value_or(1);
  // For example, with no row the layout counts as 1, which differs from kSystemLayoutVersion 2, so
  // this fails with system_layout(1, 2).
  if (found != kSystemLayoutVersion) return qv_common::fail(error::system_layout(found, kSystemLayoutVersion));
  return {};
}

Result<void> check_db_version(const Pool& pool, Version build) {
  auto stored = db_version(PoolExecutor(pool));
  // Only SystemTableMissing is let through, so a missing table and a missing row both end as the
  // same missing-row error below; other failures, including a non-numeric row, propagate
  // unchanged.
  if (!stored && stored.error().code != error::DbCode::SystemTableMissing) return qv_common::fail(stored.error());
  // Here !stored means the table is missing, and !*stored means the table exists but has no
  // "db_version" row.
  if (!stored || !*stored) {
    return qv_common::fail(
        error::invalid_system_value(error::missing_row_message(kDbVersionRow, to_string(QuorvaleSystem::Table))));
  }
  Version version = **stored;
  // For example, with build 7, a stored 8 fails as version_ahead("8"), a stored 5 fails as
  // outdated, and 7 passes.
  if (version > build) return qv_common::fail(error::version_ahead(std::to_string(version)));
  if (version < build) return qv_common::fail(error::outdated(error::version_message(version, build)));
  return {};
}

Result<void> check_quorvale_edition(const Pool& pool) {
  QV_ASSIGN_OR_RETURN(std::optional<std::string> stored, read_system_value(PoolExecutor(pool), kEditionRow));
  const QuorvaleEdition build;
  const std::string marker(QuorvaleEdition::kMarker);
  // The order matters: a missing row is reported as outdated, and incompatibility is checked
  // before requires_upgrade, so an incompatible edition is never reported as merely outdated.
  if (!stored) return qv_common::fail(error::outdated(error::undefined_edition_message(marker)));
  if (!build.is_compatible(*stored)) return qv_common::fail(error::edition_incompatible(*stored, marker));
  if (build.requires_upgrade(*stored)) return qv_common::fail(error::outdated(error::edition_message(*stored, marker)));
  return {};
}

Result<void> check_pg_min_version(const Pool& pool) {
  auto found =
      PoolExecutor(pool).run(server_version_query(), &sea_query::op::fetch_optional_scalar<std::int32_t>).get();
  if (!found) return qv_common::fail(error::read_failed(std::move(found).error()));
  // A missing row counts as 0, which is below any minimum, so it fails as too old. For example,
  // server_version_num 140011 fails as server_too_old(140011, 150000).
  std::int32_t version = found->value_or(0);
  if (version < kMinServerVersion) return qv_common::fail(error::server_too_old(version, kMinServerVersion));
  return {};
}

}  // namespace pool::state
