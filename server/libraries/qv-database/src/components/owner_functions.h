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
// a function of its own, made anew, its name numbered by the call (an
// administrator that does not inherit the owner's privileges could not drop
// the one before; a function of that name that the owner's code made first
// fails the upgrade). Each call begins with RESET ALL, which also undoes
// any setting that the owner's code left in the session, and the functions
// keep the search path that the session then has (the home schema, then
// pg_temp), which the trigger functions they create keep in turn.
// Statements and their values travel as bound values; a statement may use
// $1 and $2, both text. After the last call, the session is cleared of what
// the owner's code may have left in it to run later as the administrator,
// the functions of every call with it.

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

// RESET ALL, then the function of call number `call` that runs statements,
// made for `quoted_owner` (an identifier as quote_ident gives it). Its call
// selects it on $1, the statements, and $2, their values.
OwnerFunction run_function(std::string_view quoted_owner, std::size_t call);
// RESET ALL, then the function of call number `call` that runs one
// statement and returns its rows' first column as text, made for
// `quoted_owner`. Its call selects its rows on $1, the statement, and $2,
// its values.
OwnerFunction read_function(std::string_view quoted_owner, std::size_t call);
// What ends the owner's calls: cursors closed unread (a cursor WITH HOLD
// would run its query at commit, as the administrator), prepared statements
// dropped, the temporary schema emptied (the functions and whatever the
// owner's code created there) and the settings reset.
std::vector<std::string> clear_session_sql();

// The text form of a text[] value holding `items` (NULL for none).
std::string text_array(const std::vector<std::optional<std::string>>& items);
// The text form of a text[] value holding each value as text.
std::string values_array(const std::vector<connection::Param>& values);

}  // namespace components::owner_functions
