#include "components/home_schema_handover.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "test_support/schema_fixture.h"

namespace components::home_schema_handover {
namespace {

using test_support::outcome_text;

class HandOver : public test_support::SchemaFixture {};

// A superuser keeps objects of its own in the installed home schema: a
// trigger function that a trigger on a table of public uses, under a name
// of its own or one of the catalog's; an extension's C functions; a
// trigger function of the catalog's name in language internal. A
// superuser's upgrade hands none of them to the owner, which therefore
// cannot replace one, make it run on NULL input (which crashes the server
// for a C function) or run as its owner: the superuser's next insert into
// public.accounts runs nothing of the owner's.
TEST_F(HandOver, WhatTheCatalogDoesNotDefineThereOrIsUsedOutsideStaysItsOwners) {
  ASSERT_NO_FATAL_FAILURE(install());
  ASSERT_NO_FATAL_FAILURE(plant_escalate());
  const std::string superuser = value("SELECT current_user");
  const std::string replaced_body =
      " RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM qv_apiserver.escalate(); RETURN NEW; END $$";
  const struct {
    const char* object;
    std::string create;
    std::string function;
    std::string change;
  } cases[] = {
      {"a function that a trigger of public uses",
       "CREATE FUNCTION qv_apiserver.audit_accounts() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END "
       "$$; CREATE TRIGGER audit BEFORE INSERT ON public.accounts FOR EACH ROW EXECUTE FUNCTION "
       "qv_apiserver.audit_accounts()",
       "qv_apiserver.audit_accounts()", "CREATE OR REPLACE FUNCTION qv_apiserver.audit_accounts()" + replaced_body},
      {"a trigger function of the catalog's that a trigger of public uses",
       "ALTER FUNCTION qv_apiserver.workers__transitions_fn() OWNER TO " + superuser +
           "; CREATE TRIGGER audit BEFORE TRUNCATE ON public.accounts FOR EACH STATEMENT EXECUTE FUNCTION "
           "qv_apiserver.workers__transitions_fn()",
       "qv_apiserver.workers__transitions_fn()",
       "CREATE OR REPLACE FUNCTION qv_apiserver.workers__transitions_fn()" + replaced_body},
      {"an extension's C function", "CREATE EXTENSION pgcrypto SCHEMA qv_apiserver", "qv_apiserver.digest(bytea, text)",
       "ALTER FUNCTION qv_apiserver.digest(bytea, text) CALLED ON NULL INPUT"},
      {"a trigger function of the catalog's name in language internal",
       "DROP FUNCTION qv_apiserver.workers__transitions_fn() CASCADE; CREATE FUNCTION "
       "qv_apiserver.workers__transitions_fn() RETURNS trigger LANGUAGE internal AS "
       "'suppress_redundant_updates_trigger'",
       "qv_apiserver.workers__transitions_fn()",
       "ALTER FUNCTION qv_apiserver.workers__transitions_fn() CALLED ON NULL INPUT"},
  };
  run("CREATE TABLE public.accounts (n int)");
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.object);
    run(test_case.create);
    EXPECT_EQ(outcome_text(upgrade(admin()).outcome), "ok");
    const std::string function_owner =
        "SELECT proowner::regrole FROM pg_proc WHERE oid = '" + test_case.function + "'::regprocedure";
    EXPECT_EQ(value(function_owner), superuser);
    connection::Connection as_owner = session();
    auto changed = as_owner.execute_script("SET ROLE " + owner() + "; " + test_case.change);
    EXPECT_THAT(changed ? "changed" : connection::describe(changed.error()),
                testing::HasSubstr("ERROR 42501: must be owner of function"));
    run("INSERT INTO public.accounts VALUES (1)");
    EXPECT_EQ(escalations(), "none");
    run("DROP TRIGGER IF EXISTS audit ON public.accounts");
  }
}

}  // namespace
}  // namespace components::home_schema_handover
