#include "components/owner_functions.h"

#include "components/sql.h"
#include "sqlbuilder/template.h"

namespace components::owner_functions {
namespace {

using sqlbuilder::format_template;

// The function named {0} of one call, made by its CREATE FUNCTION
// `create`, whose search path is {2}, and handed to the owner {1}; `call`
// selects it.
OwnerFunction make_function(std::string_view create, std::string_view call, std::string_view kind,
                            std::string_view quoted_owner, std::string_view home, std::size_t number) {
  const std::vector<std::string> args = {
      "pg_temp.qv_upgrade_" + std::string(kind) + "_as_owner_" + std::to_string(number), std::string(quoted_owner),
      "\"" + std::string(home) + "\", pg_temp"};
  return {{format_template(create, args), format_template("ALTER FUNCTION {0} OWNER TO {1}", args)},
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

OwnerFunction run_function(std::string_view quoted_owner, std::string_view home, std::size_t call) {
  return make_function(
      "CREATE FUNCTION {0}(statements pg_catalog.text[], arguments pg_catalog.text[]) "
      "RETURNS pg_catalog.void LANGUAGE plpgsql SECURITY DEFINER SET search_path = {2} AS $run$ "
      "DECLARE statement pg_catalog.text; BEGIN FOREACH statement IN ARRAY statements LOOP "
      "EXECUTE statement USING arguments[1], arguments[2]; END LOOP; END $run$",
      "SELECT {0}($1::pg_catalog.text[], $2::pg_catalog.text[])", "run", quoted_owner, home, call);
}

OwnerFunction read_function(std::string_view quoted_owner, std::string_view home, std::size_t call) {
  return make_function(
      "CREATE FUNCTION {0}(statement pg_catalog.text, arguments pg_catalog.text[]) "
      "RETURNS SETOF pg_catalog.text LANGUAGE plpgsql SECURITY DEFINER SET search_path = {2} AS $read$ "
      "BEGIN RETURN QUERY EXECUTE statement USING arguments[1], arguments[2]; END $read$",
      "SELECT * FROM {0}($1::pg_catalog.text, $2::pg_catalog.text[])", "read", quoted_owner, home, call);
}

// RESET ALL goes back to the search path the session started with; the one
// for the transaction is set again after it, so that it does not depend on
// how the session was opened.
std::string clear_session_script() {
  return "RESET ALL; " + std::string(sql::kCatalogOnlySearchPath) + "; CLOSE ALL; DEALLOCATE ALL; DISCARD TEMP";
}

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
