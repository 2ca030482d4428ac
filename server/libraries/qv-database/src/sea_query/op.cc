/*
 * Runs one statement on a connection and decodes its result. fetch_optional_scalar executes the
 * text with its bound values; when a row comes back, decode_first compares the first column's type
 * OID with has_type_of<T> and then hands its text to parse<T>. fetch_one_scalar adds a missing-row
 * error on top of that, and execute returns only the affected-row count. The explicit
 * instantiations at the end supply the instances that the header declares extern, so callers use
 * these instances rather than compiling their own.
 */
#include "sea_query/op.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace sea_query::op {
namespace {

using connection::Error;
using connection::ErrorKind;
using connection::QueryResult;

// Decode errors are built on the client side and carry only the message.
Error decode_error(std::string message) { return connection::client_error(ErrorKind::Decode, std::move(message)); }

// Only the specializations below are defined, so any other T has no definition to link against.
template <typename T>
bool has_type_of(Oid type);

template <>
bool has_type_of<bool>(Oid type) {
  return type == connection::type_oid::kBool;
}

template <>
bool has_type_of<std::int32_t>(Oid type) {
  return type == connection::type_oid::kInt4;
}

template <>
bool has_type_of<std::string>(Oid type) {
  namespace oid = connection::type_oid;
  // name is accepted because catalog columns such as pg_roles.rolname have that type; bpchar is
  // the type of char(n).
  return type == oid::kText || type == oid::kVarchar || type == oid::kBpchar || type == oid::kName;
}

template <typename T>
Result<T> parse(std::string_view text);

template <>
Result<bool> parse<bool>(std::string_view text) {
  // Values arrive in text form, where a boolean is exactly "t" or "f"; anything else is a decode
  // error.
  if (text == "t") return true;
  if (text == "f") return false;
  return qv_common::fail(decode_error("not a boolean: " + std::string(text)));
}

template <>
Result<std::int32_t> parse<std::int32_t>(std::string_view text) {
  std::int32_t value = 0;
  // A leading '-' is accepted, but a '+', spaces or trailing characters are not. For example,
  // "150000" gives 150000, while "2147483648" is out of range and fails.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return qv_common::fail(decode_error("not a 32-bit integer: " + std::string(text)));
  }
  return value;
}

template <>
Result<std::string> parse<std::string>(std::string_view text) {
  return std::string(text);
}

// The first column of the first row of `result`, which has a row.
template <typename T>
Result<T> decode_first(const QueryResult& result) {
  // A statement can return rows with no columns at all, for example SELECT FROM t.
  if (result.column_count() == 0) return qv_common::fail(decode_error("the statement returns no column"));
  // The type is checked before the value, so a column of the wrong type fails even when it is
  // NULL.
  if (!has_type_of<T>(result.column_type(0))) {
    return qv_common::fail(decode_error("column \"" + std::string(result.column_name(0)) + "\" has type OID " +
                                        std::to_string(result.column_type(0)) + ", not the one asked for"));
  }
  // An absent optional here means SQL NULL, which is distinct from an empty string.
  std::optional<std::string_view> value = result.value(0, 0);
  if (!value) return qv_common::fail(decode_error("column \"" + std::string(result.column_name(0)) + "\" is NULL"));
  return parse<T>(*value);
}

}  // namespace

template <typename T>
Result<std::optional<T>> fetch_optional_scalar(std::string sql, std::vector<connection::Param> values,
                                               connection::Connection& connection) {
  QV_ASSIGN_OR_RETURN(QueryResult result, connection.execute(sql, values));
  // With zero rows, none is returned without inspecting the columns; with several rows, only row 0
  // is read.
  if (result.row_count() == 0) return std::optional<T>();
  QV_ASSIGN_OR_RETURN(T value, decode_first<T>(result));
  return std::optional<T>(std::move(value));
}

template <typename T>
Result<T> fetch_one_scalar(std::string sql, std::vector<connection::Param> values, connection::Connection& connection) {
  QV_ASSIGN_OR_RETURN(std::optional<T> value, fetch_optional_scalar<T>(std::move(sql), std::move(values), connection));
  // Only a missing row becomes RowNotFound; a NULL or a wrong type still fails as Decode from
  // fetch_optional_scalar.
  if (!value) return qv_common::fail(connection::client_error(ErrorKind::RowNotFound, "no rows returned"));
  return std::move(*value);
}

Result<std::uint64_t> execute(std::string sql, std::vector<connection::Param> values,
                              connection::Connection& connection) {
  QV_ASSIGN_OR_RETURN(QueryResult result, connection.execute(sql, values));
  // Rows the statement returns are discarded; only the server's affected-row count is kept.
  return result.rows_affected();
}

// These instances match the extern declarations; fetch_one_scalar has no std::int32_t instance.
template Result<std::optional<bool>> fetch_optional_scalar<bool>(std::string, std::vector<connection::Param>,
                                                                 connection::Connection&);
template Result<std::optional<std::int32_t>> fetch_optional_scalar<std::int32_t>(std::string,
                                                                                 std::vector<connection::Param>,
                                                                                 connection::Connection&);
template Result<std::optional<std::string>> fetch_optional_scalar<std::string>(std::string,
                                                                               std::vector<connection::Param>,
                                                                               connection::Connection&);
template Result<bool> fetch_one_scalar<bool>(std::string, std::vector<connection::Param>, connection::Connection&);
template Result<std::string> fetch_one_scalar<std::string>(std::string, std::vector<connection::Param>,
                                                         connection::Connection&);

}  // namespace sea_query::op
