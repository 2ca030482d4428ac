#pragma once

// The functions through which the upgrade runs its statements as the home
// schema's owner: SECURITY DEFINER functions in the session's temporary
// schema, made by the administrator and owned by the owner. Inside them the
// owner's code (views, triggers, rules, defaults, functions) runs with the
// owner's powers alone, and cannot step out of them: PostgreSQL refuses
// RESET ROLE, SET ROLE and SET SESSION AUTHORIZATION under a
// security-definer function, for every function it calls too.
//
// The owner owns them and may change them while they run, so each call has
// a function of its own, made anew, its name numbered by the call. Each
// carries its own search path, the home schema and then pg_temp, which the
// trigger functions created inside it keep in turn (SET search_path FROM
// CURRENT). Statements and their values travel as bound values; a statement
// may use $1 and $2, both text.
//
// The owner's code runs in the administrator's session and may leave
// settings (a search path of its own, a statement_timeout), cursors,
// prepared statements and temporary objects (a table or a type that a name
// unqualified elsewhere would find in pg_temp) behind. So after each call
// (UpgradeTransaction::call_as_owner, the one place that calls), whatever
// statement of the administrator's comes next, the session is cleared of
// them and its search path set to pg_catalog, then pg_temp, for the
// transaction: whatever fires on the administrator's own statements (a
// DBA's event trigger on ddl_command_end, which runs as the administrator)
// resolves nothing of the owner's. The function of the call, and any that
// the owner's code planted under the names of the calls to come, go with
// the temporary objects.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection/param.h"

namespace components::owner_functions {

// The most values one statement may have.
inline constexpr std::size_t kMaxValues = 2;

// The statements that make one call's function, and the call itself.
struct OwnerFunction {
  std::vector<std::string> make;
  std::string call;
};

// The function of call number `call` that runs statements in the schema
// `home`, made for `quoted_owner` (an identifier as quote_ident gives it).
// Its call selects it on $1, the statements, and $2, their values.
OwnerFunction run_function(std::string_view quoted_owner, std::string_view home, std::size_t call);
// The function of call number `call` that runs one statement in the schema
// `home` and returns its rows' first column as text, made for
// `quoted_owner`. Its call selects its rows on $1, the statement, and $2,
// its values.
OwnerFunction read_function(std::string_view quoted_owner, std::string_view home, std::size_t call);
// What the administrator runs after each call as the owner, and before its
// first statement, as one script: the settings reset and the search path
// pg_catalog, then pg_temp, for the transaction; cursors closed unread (a
// cursor WITH HOLD would run its query at commit, as the administrator);
// prepared statements dropped; the temporary schema emptied (the functions
// and whatever the owner's code created there).
std::string clear_session_script();

// The text form of a text[] value holding `items` (NULL for none).
std::string text_array(const std::vector<std::optional<std::string>>& items);
// The text form of a text[] value holding each value as text.
std::string values_array(const std::vector<connection::Param>& values);

}  // namespace components::owner_functions
