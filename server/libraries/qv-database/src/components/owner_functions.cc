#include "components/owner_functions.h"

#include "sqlbuilder/template.h"

namespace components::owner_functions {
namespace {

using sqlbuilder::format_template;

constexpr const char kRunSignature[] = "pg_temp.qv_upgrade_run_as_owner(pg_catalog.text[], pg_catalog.text[])";
constexpr const char kReadSignature[] = "pg_temp.qv_upgrade_read_as_owner(pg_catalog.text, pg_catalog.text[])";

// The function's own search path is the session's when it is made: what
// the trigger functions created inside it take with SET search_path FROM
// CURRENT, as they took it from the session before.
std::vector<std::string> make_function_sql(std::string_view signature, std::string_view create,
                                           std::string_view quoted_owner) {
  const std::vector<std::string> args = {std::string(signature), std::string(quoted_owner)};
  return {"RESET ALL", format_template("DROP FUNCTION IF EXISTS {0}", args), std::string(create),
          format_template("ALTER FUNCTION {0} OWNER TO {1}", args)};
}

// An element of a text[] value: quoted, with backslashes and quotes escaped.
std::string array_element(const std::optional<std::string>& item) {
  if (!item) return "NULL";
  std::string quoted = "\"";
  for (char c : *item) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::vector<std::string> make_run_function_sql(std::string_view quoted_owner) {
  return make_function_sql(
      kRunSignature,
      "CREATE FUNCTION pg_temp.qv_upgrade_run_as_owner(statements pg_catalog.text[], arguments pg_catalog.text[]) "
      "RETURNS pg_catalog.void LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $run$ "
      "DECLARE statement pg_catalog.text; BEGIN FOREACH statement IN ARRAY statements LOOP "
      "EXECUTE statement USING arguments[1], arguments[2]; END LOOP; END $run$",
      quoted_owner);
}

std::vector<std::string> make_read_function_sql(std::string_view quoted_owner) {
  return make_function_sql(
      kReadSignature,
      "CREATE FUNCTION pg_temp.qv_upgrade_read_as_owner(statement pg_catalog.text, arguments pg_catalog.text[]) "
      "RETURNS SETOF pg_catalog.text LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $read$ "
      "BEGIN RETURN QUERY EXECUTE statement USING arguments[1], arguments[2]; END $read$",
      quoted_owner);
}

std::vector<std::string> clear_session_sql() { return {"CLOSE ALL", "DEALLOCATE ALL", "DISCARD TEMP", "RESET ALL"}; }

std::string text_array(const std::vector<std::optional<std::string>>& items) {
  std::string array = "{";
  for (const auto& item : items) {
    if (array.size() > 1) array += ',';
    array += array_element(item);
  }
  return array + '}';
}

std::string values_array(const std::vector<connection::Param>& values) {
  std::vector<std::optional<std::string>> items;
  for (const connection::Param& value : values) items.push_back(connection::text_of(value));
  return text_array(items);
}

}  // namespace components::owner_functions
