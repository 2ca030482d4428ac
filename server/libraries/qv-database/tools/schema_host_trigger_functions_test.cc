// The trigger functions of an installed schema run inside the session that
// writes, with its powers, a superuser's too: they must find the home
// schema's tables and pg_catalog's functions whatever that session's search
// path holds. schema_host installs; the test writes as the superuser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "schema_host_fixture.h"
#include "test_support/catalog_rows.h"

namespace {

using schema_host_test::Finished;

class TriggerFunctions : public schema_host_test::SchemaHostFixture {};

// A function that records in public.calls that `planted` was called, where
// the trigger's lock would call pg_catalog.hashtextextended(text, bigint).
std::string planted_hash(const std::string& schema) {
  return "CREATE FUNCTION " + schema +
         ".hashtextextended(text, integer) RETURNS bigint LANGUAGE sql AS "
         "'INSERT INTO public.calls VALUES (''" +
         schema + "''); SELECT 0::bigint'; ";
}

// The database's owner (no superuser) owns public, which a superuser's
// default search path holds; the home schema's owner owns the home schema.
// Their functions, and a table of public named like the home schema's, are
// neither called nor read when a superuser writes a version.
TEST_F(TriggerFunctions, ASuperuserWritingWithItsOwnSearchPathRunsNothingOfThatPath) {
  for (const auto& arguments : {provision_args(conninfo()), upgrade_args(conninfo())}) {
    Finished done = host(arguments);
    ASSERT_EQ(done.status, 0) << arguments.front() << ": " << done.err;
  }
  const std::string database_owner = role_name("database_owner");
  run("CREATE ROLE " + database_owner + "; ALTER DATABASE " + database_name() + " OWNER TO " + database_owner +
      "; SET ROLE " + database_owner + "; CREATE TABLE public.calls (planted text); " + planted_hash("public") +
      "CREATE TABLE public.functions (id bigint, function_id text, valid_from timestamptz, valid_to timestamptz); "
      "INSERT INTO public.functions VALUES (1, 'f1', '2000-01-01', 'infinity'), (2, 'f1', '3000-01-01', 'infinity'); "
      "SET ROLE " +
      owner() + "; " + planted_hash("qv_apiserver") + "RESET ROLE");
  std::string chain;
  for (const std::string& row : schema::test_support::collection_chain()) chain += row + "; ";
  run(chain);

  auto writer = connection::connect(conninfo());
  ASSERT_TRUE(writer) << connection::describe(writer.error());
  ASSERT_EQ(test_support::query_value(*writer, "SHOW search_path"), "\"$user\", public");
  std::string version = schema::test_support::insert_row("functions");
  ASSERT_TRUE(version.starts_with("INSERT INTO \"functions\" "));
  version.insert(std::string("INSERT INTO ").size(), "qv_apiserver.");
  const auto written = writer->execute(version);
  ASSERT_TRUE(written) << connection::describe(written.error());

  EXPECT_EQ(value("SELECT count(*) FROM public.calls"), "0");
  EXPECT_EQ(value("SELECT valid_to FROM qv_apiserver.functions"), "infinity");
  EXPECT_EQ(value("SELECT string_agg(valid_to::text, ',' ORDER BY id) FROM public.functions"), "infinity,infinity");
}

}  // namespace
