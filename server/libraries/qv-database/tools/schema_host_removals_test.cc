// What a role other than the owner can remove from an installed deployment,
// how the state check finds it and how the upgrade puts it back: a member of
// qv_across_projects (another deployment's across-projects login) drops
// every policy that names that role, or sets default privileges for it; a
// serving login whose role the owner handed one of the catalog's trigger
// functions points its search path at a schema of its own, or drops it with
// its triggers. schema_host against the test server, run by a superuser, an
// administrator with CREATEROLE and the owner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema_host_fixture.h"

namespace {

using schema_host_test::Finished;
using schema_host_test::kStatementFailed;

const std::string kUpToDate = "{\"ok\":true,\"plan\":\"UpToDate\"}\n";
const std::string kChecked = "{\"ok\":true}\n";
const std::string kLookFailed = "{\"error\":{\"code\":5009,\"message\":\"Database query failed: ERROR P0001: ";

class RemovedByOthers : public schema_host_test::SchemaHostFixture {
 protected:
  void SetUp() override {
    SchemaHostFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const auto& arguments : {provision_args(conninfo()), upgrade_args(conninfo())}) {
      Finished done = host(arguments);
      ASSERT_EQ(done.status, 0) << done.err;
    }
    api_ = serving_login();
  }

  // A superuser, an administrator with CREATEROLE that is a member of the
  // owner, and the owner.
  std::vector<std::string> administrators() {
    const std::string createrole = administrator("admin", "CREATEROLE");
    run("GRANT " + owner() + " TO " + role_name("admin"));
    return {conninfo(), createrole, conninfo_with({{"user", owner()}, {"password", "owner pw"}})};
  }
  std::vector<std::string> preflight_args(const std::string& admin) const {
    return {"preflight",          "--admin",      admin,
            "--schema",           "qv_apiserver", "--in-project",
            roles().in_project(), "--across",     roles().across_projects()};
  }
  Finished check() {
    return host({"check", "--serving", api_, "--schema", "qv_apiserver", "--in-project", roles().in_project()});
  }
  // The owner hands the catalog's trigger function `function` to the
  // in-project role: CREATE on the schema for a moment, then ALTER ... OWNER TO.
  void hand_to_in_project(const std::string& function) {
    const std::string in_project = roles().in_project();
    run("GRANT CREATE ON SCHEMA qv_apiserver TO " + in_project);
    run_as_owner("ALTER FUNCTION qv_apiserver." + function + "() OWNER TO " + in_project);
    run("REVOKE CREATE ON SCHEMA qv_apiserver FROM " + in_project);
  }
  // Runs `sql` as the serving login of this test.
  void run_as_serving_login(const std::string& sql) {
    auto as_api = connection::connect(api_);
    ASSERT_TRUE(as_api) << connection::describe(as_api.error());
    auto ran = as_api->execute_script(sql);
    ASSERT_TRUE(ran) << connection::describe(ran.error());
  }

  std::string api_;
};

// DROP OWNED BY qv_across_projects, which every deployment's across-projects
// login may run, drops the policies of every deployment in the database
// that name that role: their across-projects logins read no rows. The check
// names what is missing, and the upgrade, at the build's version, puts the
// catalog's policies back.
TEST_F(RemovedByOthers, ThePoliciesThatAMemberOfTheGroupDropsAreReportedAndPutBack) {
  ASSERT_NO_FATAL_FAILURE(deploy(conninfo(), "qv_other", "n"));
  const std::string other_login = role_name("n_api");
  const std::string across_login = role_name("a_api");
  run("CREATE ROLE " + other_login + " LOGIN PASSWORD 'pw' IN ROLE " + role_name("n_across") + "; CREATE ROLE " +
      across_login + " LOGIN PASSWORD 'pw' IN ROLE " + roles().across_projects() +
      "; INSERT INTO qv_apiserver.groups VALUES ('g1', 'p1', 'one', '', now(), 'u', now(), 'u', false, 'custom')");
  auto other = connection::connect(conninfo_with({{"user", other_login}, {"password", "pw"}}));
  ASSERT_TRUE(other) << connection::describe(other.error());
  auto across = connection::connect(conninfo_with({{"user", across_login}, {"password", "pw"}}));
  ASSERT_TRUE(across) << connection::describe(across.error());
  const std::string policies =
      "SELECT count(*) FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid WHERE c.relnamespace = "
      "'qv_apiserver'::regnamespace AND 'qv_across_projects'::regrole = ANY (p.polroles)";
  const std::string rows = "SELECT count(*) FROM qv_apiserver.groups";
  for (const std::string& admin : administrators()) {
    SCOPED_TRACE(admin);
    ASSERT_TRUE(other->execute_script("DROP OWNED BY qv_across_projects"));
    EXPECT_EQ(value(policies), "0");
    EXPECT_EQ(test_support::query_value(*across, rows), "0");
    EXPECT_THAT(check().err, testing::StartsWith(kLookFailed + "policy across_projects on table qv_apiserver.groups "
                                                               "is missing; the upgrade puts back the schema "
                                                               "catalog's trigger functions, triggers and policies "
                                                               "that are missing\\n"));
    EXPECT_EQ(host(upgrade_args(admin)).out, kUpToDate);
    EXPECT_EQ(value(policies), "19");
    EXPECT_EQ(test_support::query_value(*across, rows), "1");
    EXPECT_EQ(check().out, kChecked);
  }
}

// Any member of qv_across_projects may set default privileges for it. They
// decide only what that role creates, which must be nothing: provisioning
// another deployment, provisioning, preflight, the upgrade and the check of
// this one pass, also when they grant one of this deployment's roles
// anything, WITH GRANT OPTION too.
TEST_F(RemovedByOthers, DefaultPrivilegesThatAMemberSetsForTheGroupRefuseNothing) {
  ASSERT_NO_FATAL_FAILURE(deploy(conninfo(), "qv_other", "n"));
  const std::string other_login = role_name("n_api");
  run("CREATE ROLE " + other_login + " LOGIN PASSWORD 'pw' IN ROLE " + role_name("n_across"));
  auto other = connection::connect(conninfo_with({{"user", other_login}, {"password", "pw"}}));
  ASSERT_TRUE(other) << connection::describe(other.error());
  const std::string defaults = "ALTER DEFAULT PRIVILEGES FOR ROLE qv_across_projects ";
  ASSERT_TRUE(other->execute_script(defaults + "GRANT SELECT ON TABLES TO PUBLIC; " + defaults +
                                    "GRANT SELECT ON TABLES TO " + roles().in_project() + "; " + defaults +
                                    "IN SCHEMA qv_apiserver GRANT ALL ON TABLES TO " + roles().across_projects() +
                                    " WITH GRANT OPTION"));
  ASSERT_NO_FATAL_FAILURE(deploy(conninfo(), "qv_third", "t"));
  for (const auto& arguments : {provision_args(conninfo()), preflight_args(conninfo())}) {
    Finished done = host(arguments);
    EXPECT_EQ(done.out, kChecked) << done.err;
  }
  EXPECT_EQ(host(upgrade_args(conninfo())).out, kUpToDate);
  EXPECT_EQ(check().out, kChecked);
}

// The owner hands the catalog's trigger function of functions to the
// in-project role, and its serving login points the function's search path
// at a schema of its own, where the writers of every project would find its
// tables and functions. Preflight, the upgrade and the check refuse it,
// whoever runs them; given back to the owner, as the refusal says, the
// upgrade replaces it with the catalog's.
TEST_F(RemovedByOthers, ATriggerFunctionHandedToTheInProjectRoleIsRefusedUntilGivenBack) {
  const std::string api = role_name("api");
  run("CREATE SCHEMA mine AUTHORIZATION " + api);
  ASSERT_NO_FATAL_FAILURE(hand_to_in_project("functions__scd2_close_fn"));
  ASSERT_NO_FATAL_FAILURE(
      run_as_serving_login("ALTER FUNCTION qv_apiserver.functions__scd2_close_fn() SET search_path = mine"));
  const std::string refusal = "function qv_apiserver.functions__scd2_close_fn() belongs to " + roles().in_project() +
                              ", a role that " + owner() +
                              ", the owner of the schema, is a member of, which its other members act as; ";
  for (const std::string& admin : administrators()) {
    SCOPED_TRACE(admin);
    EXPECT_THAT(host(preflight_args(admin)).err, testing::StartsWith(kStatementFailed + refusal));
    EXPECT_THAT(host(upgrade_args(admin)).err, testing::StartsWith(kStatementFailed + refusal));
  }
  EXPECT_THAT(check().err, testing::StartsWith(kLookFailed + refusal));
  const std::string config =
      "SELECT proconfig FROM pg_proc WHERE pronamespace = 'qv_apiserver'::regnamespace AND "
      "proname = ";
  run("ALTER FUNCTION qv_apiserver.functions__scd2_close_fn() OWNER TO " + owner());
  EXPECT_EQ(host(upgrade_args(conninfo())).out, kUpToDate);
  EXPECT_EQ(value(config + "'functions__scd2_close_fn'"), value(config + "'tables__scd2_close_fn'"));
  EXPECT_EQ(check().out, kChecked);
}

// Handed the catalog's function that keeps function patches insert-only,
// the in-project role's serving login drops it, and its triggers with it.
// The check names the first trigger missing; the upgrade, at the build's
// version, creates the function and its triggers again, the owner's.
TEST_F(RemovedByOthers, ATriggerFunctionDroppedWithItsTriggersIsReportedAndPutBack) {
  const std::string triggers =
      "SELECT string_agg(t.tgname || ' ' || p.proowner::regrole, ', ' ORDER BY t.tgname) FROM pg_trigger t JOIN "
      "pg_proc p ON p.oid = t.tgfoid WHERE t.tgrelid = 'qv_apiserver.function_patches'::regclass";
  const std::string installed = value(triggers);
  for (const std::string& admin : administrators()) {
    SCOPED_TRACE(admin);
    ASSERT_NO_FATAL_FAILURE(hand_to_in_project("function_patches__immutable_fn"));
    ASSERT_NO_FATAL_FAILURE(
        run_as_serving_login("DROP FUNCTION qv_apiserver.function_patches__immutable_fn() CASCADE"));
    EXPECT_THAT(check().err,
                testing::StartsWith(kLookFailed + "trigger function_patches__immutable_no_update on table "
                                                  "qv_apiserver.function_patches is missing; the upgrade puts back the "
                                                  "schema catalog's trigger functions, triggers and policies that are "
                                                  "missing\\n"));
    EXPECT_EQ(host(upgrade_args(admin)).out, kUpToDate);
    EXPECT_EQ(value(triggers), installed);
    EXPECT_EQ(check().out, kChecked);
  }
}

}  // namespace
