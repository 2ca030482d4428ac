/*
 * Runs provisioning, preflight, upgrade and serving checks against a live server through
 * SchemaFixture. Provisioning is tested twice in a row under a superuser and under a CREATEROLE
 * administrator, and with a pre-created owner. The owner's password is followed through error
 * texts, the server log and password_encryption. Preflight's verdict is compared with the
 * upgrade's over a chain of privilege changes. The whole sequence is also run over verified TLS,
 * and serving logins are checked with both SCRAM and md5 passwords.
 */
#include "components/provision.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support/schema_fixture.h"

namespace components::provision {
namespace {

using test_support::outcome_text;
using test_support::query_value;

class Provision : public test_support::SchemaFixture {
 protected:
  // Returns the outcome as text: "ok", or the error's code and message.
  std::string provision_as(const std::string& login, const std::string& password) {
    auto pool = admin(login);
    return outcome_text(component().provision(pool, request(password)).get());
  }

  // Returns true only if a new connection as the owner with this password succeeds.
  bool owner_logs_in_with(const std::string& password) {
    return connection::connect(conninfo_with({{"user", owner()}, {"password", password}})).has_value();
  }

  // Returns the text of pg_has_role, "t" or "f". Membership is counted here even without INHERIT.
  std::string is_member(const std::string& member, const std::string& role) {
    return value("SELECT pg_has_role('" + member + "', '" + role + "', 'MEMBER')");
  }

  // What provisioning creates, one line each.
  void expect_provisioned() {
    EXPECT_EQ(value("SELECT nspowner::regrole::text FROM pg_namespace WHERE nspname = 'qv_apiserver'"), owner());
    for (const std::string& role :
         {roles().in_project(), roles().across_projects(), std::string("qv_across_projects")}) {
      // The query returns "f" only when the role can neither bypass RLS nor log in.
      EXPECT_EQ(value("SELECT rolbypassrls OR rolcanlogin FROM pg_roles WHERE rolname = '" + role + "'"), "f") << role;
    }
    EXPECT_EQ(is_member(owner(), roles().in_project()), "t");
    EXPECT_EQ(is_member(owner(), roles().across_projects()), "t");
    EXPECT_EQ(is_member(owner(), "qv_across_projects"), "t");
    EXPECT_EQ(is_member(roles().across_projects(), "qv_across_projects"), "t");
    // The in-project role must stay outside the cross-project group, even though the owner and the
    // across-projects role are both members of it.
    EXPECT_EQ(is_member(roles().in_project(), "qv_across_projects"), "f");
  }
};

// Under a superuser, a second provisioning still succeeds but leaves the owner alone: the first
// password keeps working and the second is refused.
TEST_F(Provision, TwiceUnderASuperuserLeavesTheOwnerUntouched) {
  EXPECT_EQ(provision_as(conninfo(), "first pw"), "ok");
  EXPECT_EQ(provision_as(conninfo(), "second pw"), "ok");
  expect_provisioned();
  EXPECT_TRUE(owner_logs_in_with("first pw"));
  EXPECT_FALSE(owner_logs_in_with("second pw"));
}

// Under a CREATEROLE administrator, the second run replaces the password, and the administrator
// ends up as a member of the owner.
TEST_F(Provision, TwiceUnderACreateRoleAdministratorConvergesThePassword) {
  const std::string login = administrator("admin", "CREATEROLE");
  EXPECT_EQ(provision_as(login, "first pw"), "ok");
  EXPECT_EQ(provision_as(login, "second pw"), "ok");
  expect_provisioned();
  EXPECT_EQ(is_member(role_name("admin"), owner()), "t");
  EXPECT_TRUE(owner_logs_in_with("second pw"));
}

// The owner is created by hand before provisioning runs, so the CREATEROLE administrator did not
// provision it.
TEST_F(Provision, APreCreatedOwnerIsRefusedAndNothingIsCreated) {
  run("CREATE ROLE " + owner() + " LOGIN");
  const std::string login = administrator("admin", "CREATEROLE");
  const std::string refusal = "role " + owner() + " already exists and was not provisioned by " + role_name("admin") +
                              "; to adopt a pre-created role, GRANT it to this admin first";
  // The refusal comes from a RAISE inside a DO block. After it fails, neither the schema nor the
  // RLS roles exist, so nothing in the batch took effect.
  EXPECT_EQ(provision_as(login, "pw"), "5008 Database statement failed: ERROR P0001: " + refusal +
                                           "\nCONTEXT: PL/pgSQL function inline_code_block line 1 at RAISE");
  EXPECT_EQ(value("SELECT count(*) FROM pg_namespace WHERE nspname = 'qv_apiserver'"), "0");
  EXPECT_EQ(value("SELECT count(*) FROM pg_roles WHERE rolname IN ('" + roles().in_project() + "', '" +
                  roles().across_projects() + "')"),
            "0");
}

// The password contains a quote and a backslash, and database_name() + "-" makes it unique. That
// fragment is what the checks below search for.
TEST_F(Provision, ThePasswordNeverLeavesTheProcess) {
  const std::string password = "Pw-" + database_name() + "-'quoted'\\";
  const std::string without_createrole = administrator("plain", "");
  const std::string refused = provision_as(without_createrole, password);
  // Without CREATEROLE, the CREATE ROLE is refused with 42501. The test then checks that neither
  // the password nor a SCRAM verifier appears in the error text.
  EXPECT_THAT(refused, testing::StartsWith("5008 Database statement failed: ERROR 42501"));
  EXPECT_EQ(refused.find(database_name() + "-"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("SCRAM-SHA-256$"), std::string::npos) << refused;

  EXPECT_EQ(provision_as(conninfo(), password), "ok");
  EXPECT_TRUE(owner_logs_in_with(password));
  EXPECT_THAT(value("SELECT rolpassword FROM pg_authid WHERE rolname = '" + owner() + "'"),
              testing::StartsWith("SCRAM-SHA-256$"));

  // The server-log check needs QV_TEST_PG_DIR. Without it the rest of the test is skipped, after
  // the checks above have already run.
  const char* folder = std::getenv("QV_TEST_PG_DIR");
  if (folder == nullptr) GTEST_SKIP() << "QV_TEST_PG_DIR is not set: the server log cannot be read";
  std::ifstream log(std::string(folder) + "/log");
  ASSERT_TRUE(log) << "no server log in " << folder;
  std::stringstream text;
  text << log.rdbuf();
  // The log must contain the refused CREATE ROLE statement, which shows the log was written, while
  // still holding no part of the password.
  EXPECT_NE(text.str().find("CREATE ROLE " + owner() + " LOGIN PASSWORD"), std::string::npos)
      << "the refusal is not in the server log";
  EXPECT_EQ(text.str().find(database_name() + "-"), std::string::npos) << "the password is in the server log";
}

TEST_F(Provision, TheOwnerPasswordIsAScramVerifierUnderMd5PasswordEncryption) {
  // The "-c" option sets password_encryption to md5 for this pool's connections only. The next
  // block confirms the setting took effect.
  auto pool = admin(conninfo_with({{"options", "-c password_encryption=md5"}}));
  {
    auto lease = pool.pool().acquire();
    ASSERT_TRUE(lease);
    EXPECT_EQ(query_value(**lease, "SHOW password_encryption"), "md5");
  }
  EXPECT_EQ(outcome_text(component().provision(pool, request("owner pw")).get()), "ok");
  // The stored password is still a SCRAM verifier, despite the session's md5 setting.
  EXPECT_THAT(value("SELECT rolpassword FROM pg_authid WHERE rolname = '" + owner() + "'"),
              testing::StartsWith("SCRAM-SHA-256$"));
  EXPECT_TRUE(owner_logs_in_with("owner pw"));
}

// Preflight passes exactly the administrators whose upgrade passes: the
// upgrade acts as the home schema's owner, so CREATE on the schema for the
// administrator itself is not enough, membership of the owner is, and the
// administrator and the owner need TEMPORARY on the database (a function of
// the owner's in the session's temporary schema carries each call).
TEST_F(Provision, PreflightRefusesWhatTheUpgradeRefusesAndSaysWhatToGrant) {
  // The cases run in sequence, and each change is applied on top of all the earlier ones. At each
  // step, preflight must give the exact expected text, and the upgrade must pass exactly when that
  // text is "ok".
  ASSERT_NO_FATAL_FAILURE(provision());
  EXPECT_EQ(outcome_text(component().preflight(admin()).get()), "ok");
  const std::string plain = role_name("plain");
  auto as_plain = admin(administrator("plain", ""));
  // The same message is expected in three cases: with no privilege at all, with CREATE but no
  // membership, and once the owner has lost CREATE.
  const std::string no_create = "5022 Missing privilege: CREATE on schema qv_apiserver";
  const std::string database = database_name();
  const struct {
    const char* layout;
    std::string change;
    std::string preflight;
  } cases[] = {
      {"an administrator with no privilege", "", no_create},
      {"CREATE on the schema but no membership of the owner", "GRANT CREATE ON SCHEMA qv_apiserver TO " + plain,
       no_create},
      {"neither the administrator nor the owner with TEMPORARY on the database",
       "REVOKE CREATE ON SCHEMA qv_apiserver FROM " + plain + "; GRANT " + owner() + " TO " + plain +
           "; REVOKE TEMPORARY ON DATABASE " + database + " FROM PUBLIC",
       "5022 Missing privilege: TEMPORARY on database " + database + " for " + plain +
           " (GRANT TEMPORARY ON DATABASE " + database + " TO " + plain + ")"},
      {"the owner without TEMPORARY on the database", "GRANT TEMPORARY ON DATABASE " + database + " TO " + plain,
       "5022 Missing privilege: TEMPORARY on database " + database + " for " + owner() +
           ", the owner of schema qv_apiserver (GRANT TEMPORARY ON DATABASE " + database + " TO " + owner() + ")"},
      {"the owner without CREATE on its schema",
       "GRANT TEMPORARY ON DATABASE " + database + " TO " + owner() + "; REVOKE CREATE ON SCHEMA qv_apiserver FROM " +
           owner(),
       no_create},
      {"a member of the owner", "GRANT CREATE ON SCHEMA qv_apiserver TO " + owner(), "ok"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.layout);
    if (!test_case.change.empty()) run(test_case.change);
    auto preflight = component().preflight(as_plain).get();
    EXPECT_EQ(outcome_text(preflight), test_case.preflight);
    if (!preflight) {
      // A refusal carries exactly one text.
      EXPECT_EQ(preflight.error().texts.size(), 1u);
    }
    const std::string upgraded = outcome_text(upgrade(as_plain).outcome);
    EXPECT_EQ(upgraded == "ok", test_case.preflight == "ok") << upgraded;
  }
  // The last case's upgrade was committed, so the schema now reads version 13.
  EXPECT_EQ(value("SELECT value FROM quorvale_system WHERE name = 'db_version'"), "13");
}

// An administrator that does not inherit the privileges of the owner it is
// a member of upgrades through the owner's functions: preflight, the
// upgrade and preflight again pass.
TEST_F(Provision, PreflightPassesAnAdministratorThatInheritsNothing) {
  // NOINHERIT: the administrator is a member of the owner but does not use the owner's privileges
  // directly.
  auto as_admin = admin(administrator("admin", "CREATEROLE NOINHERIT"));
  ASSERT_EQ(outcome_text(component().provision(as_admin, request()).get()), "ok");
  EXPECT_EQ(outcome_text(component().preflight(as_admin).get()), "ok");
  EXPECT_EQ(outcome_text(upgrade(as_admin).outcome), "ok");
  // Preflight is run again after the upgrade and must pass on the upgraded schema too.
  EXPECT_EQ(outcome_text(component().preflight(as_admin).get()), "ok");
}

// A schema that is not there fails the query, as before provisioning.
TEST_F(Provision, PreflightOfASchemaThatDoesNotExistFailsItsQuery) {
  // Nothing is provisioned first, so the schema's query fails with 3F000.
  EXPECT_THAT(outcome_text(component().preflight(admin()).get()),
              testing::StartsWith("5009 Database query failed: ERROR 3F000: schema \"qv_apiserver\" does not exist"));
}

TEST_F(Provision, TheWholeRoadOverVerifiedTlsWithChannelBinding) {
  ASSERT_FALSE(server_ca().empty()) << "QV_TEST_PG_CA is not set";
  // verify-full checks the server's certificate and host name against server_ca(), and
  // channel_binding=require insists on SCRAM bound to the TLS channel.
  const connection::Settings tls = {
      {"host", "localhost"}, {"sslmode", "verify-full"}, {"sslrootcert", server_ca()}, {"channel_binding", "require"}};
  auto pool = admin(conninfo_with(tls));
  EXPECT_EQ(outcome_text(component().provision(pool, request()).get()), "ok");
  EXPECT_EQ(outcome_text(component().preflight(pool).get()), "ok");
  EXPECT_EQ(outcome_text(upgrade(pool).outcome), "ok");
  connection::Settings serving = tls;
  const std::string login = role_name("api");
  // The serving login is a member of the in-project role, and check() runs through that login over
  // the same TLS settings.
  run("CREATE ROLE " + login + " LOGIN PASSWORD 'api pw' IN ROLE " + roles().in_project());
  serving.insert(serving.end(), {{"user", login}, {"password", "api pw"}});
  EXPECT_EQ(outcome_text(component().check(serving_pool(conninfo_with(serving))).get()), "ok");

  auto lease = pool.pool().acquire();
  ASSERT_TRUE(lease);
  // Confirms that the administrator's own connection really uses SSL.
  EXPECT_EQ(query_value(**lease, "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), "t");
}

TEST_F(Provision, ServingLoginsWithScramAndMd5Passwords) {
  ASSERT_NO_FATAL_FAILURE(install());
  const std::string scram = serving_login("scram", "scram pw");
  const std::string md5 = role_name("md5");
  // The SET is part of the same run as CREATE ROLE, so the new role's password is stored as an md5
  // hash, which the next line checks.
  run("SET password_encryption = 'md5'; CREATE ROLE " + md5 + " LOGIN PASSWORD 'md5 pw' IN ROLE " +
      roles().in_project() + ", qv_md5_logins");
  EXPECT_THAT(value("SELECT rolpassword FROM pg_authid WHERE rolname = '" + md5 + "'"), testing::StartsWith("md5"));
  EXPECT_EQ(outcome_text(component().check(serving_pool(scram)).get()), "ok");
  EXPECT_EQ(outcome_text(component().check(serving_pool(conninfo_with({{"user", md5}, {"password", "md5 pw"}}))).get()),
            "ok");
}

}  // namespace
}  // namespace components::provision
