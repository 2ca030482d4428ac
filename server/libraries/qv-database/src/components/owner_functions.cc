#include "components/owner_functions.h"

#include "sqlbuilder/template.h"

namespace components::owner_functions {
namespace {

using sqlbuilder::format_template;

// The function named {0} of one call, made by RESET ALL, its CREATE
// FUNCTION `create` and the handing of it to the owner {1}; `call` selects it.
// Its own search path is the session's when it is made: what the trigger
// functions created inside it take with SET search_path FROM CURRENT, as
// they took it from the session before.
OwnerFunction make_function(std::string_view create, std::string_view call, std::string_view kind,
                            std::string_view quoted_owner, std::size_t number) {
  const std::vector<std::string> args = {
      "pg_temp.qv_upgrade_" + std::string(kind) + "_as_owner_" + std::to_string(number), std::string(quoted_owner)};
  return {{"RESET ALL", format_template(create, args), format_template("ALTER FUNCTION {0} OWNER TO {1}", args)},
          format_template(call, args)};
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

OwnerFunction run_function(std::string_view quoted_owner, std::size_t call) {
  return make_function(
      "CREATE FUNCTION {0}(statements pg_catalog.text[], arguments pg_catalog.text[]) "
      "RETURNS pg_catalog.void LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $run$ "
      "DECLARE statement pg_catalog.text; BEGIN FOREACH statement IN ARRAY statements LOOP "
      "EXECUTE statement USING arguments[1], arguments[2]; END LOOP; END $run$",
      "SELECT {0}($1::pg_catalog.text[], $2::pg_catalog.text[])", "run", quoted_owner, call);
}

OwnerFunction read_function(std::string_view quoted_owner, std::size_t call) {
  return make_function(
      "CREATE FUNCTION {0}(statement pg_catalog.text, arguments pg_catalog.text[]) "
      "RETURNS SETOF pg_catalog.text LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $read$ "
      "BEGIN RETURN QUERY EXECUTE statement USING arguments[1], arguments[2]; END $read$",
      "SELECT * FROM {0}($1::pg_catalog.text, $2::pg_catalog.text[])", "read", quoted_owner, call);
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
