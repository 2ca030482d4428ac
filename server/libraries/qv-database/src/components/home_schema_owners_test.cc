#include "components/home_schema_owners.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/schema_fixture.h"

namespace components::home_schema_owners {
namespace {

using test_support::outcome_text;

// How the upgrade, and preflight and the check, report what a look raised.
const std::string kUpgradeRefused = "5008 Database statement failed: ERROR P0001: ";
const std::string kLookRefused = "5009 Database query failed: ERROR P0001: ";

// One layout of an installed home schema: what makes it, what undoes it,
// and the start of the refusal (empty when it passes).
struct Layout {
  const char* name;
  std::string make;
  std::string undo;
  std::string refusal;
};

class HomeSchemaOwners : public test_support::SchemaFixture {
 protected:
  void SetUp() override {
    SchemaFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(install());
    serving_ = serving_login();
    run("UPDATE quorvale_system SET value = 'opensource' WHERE name = 'edition'");
  }

  // The superuser, an administrator with CREATEROLE that is a member of
  // the owner, and the owner itself.
  std::vector<admin_pool::AdminPool> administrators() {
    std::vector<admin_pool::AdminPool> pools;
    pools.push_back(admin());
    const std::string createrole = administrator("admin", "CREATEROLE");
    run("GRANT " + owner() + " TO " + role_name("admin"));
    pools.push_back(admin(createrole));
    pools.push_back(admin(conninfo_with({{"user", owner()}, {"password", "owner pw"}})));
    return pools;
  }

  // Preflight and the upgrade by each of `pools`, and the serving login's
  // check, refuse the layout (the upgrade with nothing applied) or pass it.
  void expect_layout(const Layout& layout, const std::vector<admin_pool::AdminPool>& pools) {
    SCOPED_TRACE(layout.name);
    run(layout.make);
    for (const admin_pool::AdminPool& pool : pools) {
      const std::string preflight = outcome_text(component().preflight(pool).get());
      const std::string upgraded = outcome_text(upgrade(pool).outcome);
      if (layout.refusal.empty()) {
        EXPECT_EQ(preflight, "ok");
        EXPECT_EQ(upgraded, "ok");
      } else {
        EXPECT_THAT(preflight, testing::StartsWith(kUpgradeRefused + layout.refusal));
        EXPECT_THAT(upgraded, testing::StartsWith(kUpgradeRefused + layout.refusal));
        EXPECT_EQ(value("SELECT value FROM quorvale_system WHERE name = 'edition'"), "opensource");
      }
    }
    const std::string checked = outcome_text(component().check(serving_pool(serving_)).get());
    if (layout.refusal.empty()) {
      EXPECT_EQ(checked, "ok");
    } else {
      EXPECT_THAT(checked, testing::StartsWith(kLookRefused + layout.refusal));
    }
    run(layout.undo);
    run("UPDATE quorvale_system SET value = 'opensource' WHERE name = 'edition'");
  }

  // `what` handed by the owner to `role`, as the owner can: CREATE on the
  // schema for a moment, then ALTER ... OWNER TO.
  std::string handed_to(const std::string& role, const std::string& what) {
    return "GRANT CREATE ON SCHEMA qv_apiserver TO " + role + "; SET ROLE " + owner() + "; ALTER " + what +
           " OWNER TO " + role + "; RESET ROLE; REVOKE CREATE ON SCHEMA qv_apiserver FROM " + role;
  }
  // Why a role that the owner is a member of may own nothing there.
  std::string of_the_owner(const std::string& role) const {
    return " belongs to " + role + ", a role that " + owner() +
           ", the owner of the schema, is a member of, which its other members act as; ";
  }

  std::string serving_;
};

// The owner hands an object of each kind PostgreSQL lets it own in its home
// schema to the in-project role (whose serving logins could then replace
// it, point it elsewhere or drop it with what depends on it), or creates it
// as that role: preflight, the upgrade and the check refuse, naming it.
TEST_F(HomeSchemaOwners, AnObjectOfAnyKindThatARoleOthersActAsOwnsIsRefused) {
  const std::string in_project = roles().in_project();
  const std::string as_owner = "SET ROLE " + owner() + "; ";
  const std::string in_project_owns = of_the_owner(in_project);
  const struct {
    const char* kind;
    std::string create;  // as the owner
    std::string object;  // for ALTER ... OWNER TO
    std::string described;
    std::string drop;
  } kinds[] = {
      {"function", "CREATE FUNCTION qv_apiserver.f() RETURNS int LANGUAGE sql AS 'SELECT 1'",
       "FUNCTION qv_apiserver.f()", "function qv_apiserver.f()", "DROP FUNCTION qv_apiserver.f()"},
      {"procedure", "CREATE PROCEDURE qv_apiserver.p() LANGUAGE sql AS 'SELECT 1'", "PROCEDURE qv_apiserver.p()",
       "function qv_apiserver.p()", "DROP PROCEDURE qv_apiserver.p()"},
      {"aggregate", "CREATE AGGREGATE qv_apiserver.total(int) (SFUNC = int4pl, STYPE = int)",
       "AGGREGATE qv_apiserver.total(int)", "function qv_apiserver.total(integer)",
       "DROP AGGREGATE qv_apiserver.total(int)"},
      {"operator", "CREATE OPERATOR qv_apiserver.### (LEFTARG = int, RIGHTARG = int, FUNCTION = int4pl)",
       "OPERATOR qv_apiserver.### (int, int)", "operator qv_apiserver.###(integer,integer)",
       "DROP OPERATOR qv_apiserver.### (int, int)"},
      {"type", "CREATE TYPE qv_apiserver.mood AS ENUM ('calm')", "TYPE qv_apiserver.mood", "type qv_apiserver.mood",
       "DROP TYPE qv_apiserver.mood"},
      {"domain", "CREATE DOMAIN qv_apiserver.positive AS int CHECK (VALUE > 0)", "DOMAIN qv_apiserver.positive",
       "type qv_apiserver.positive", "DROP DOMAIN qv_apiserver.positive"},
      {"collation", "CREATE COLLATION qv_apiserver.plain FROM \"C\"", "COLLATION qv_apiserver.plain",
       "collation qv_apiserver.plain", "DROP COLLATION qv_apiserver.plain"},
      {"conversion", "CREATE CONVERSION qv_apiserver.latin FOR 'LATIN1' TO 'UTF8' FROM iso8859_1_to_utf8",
       "CONVERSION qv_apiserver.latin", "conversion qv_apiserver.latin", "DROP CONVERSION qv_apiserver.latin"},
      {"text search dictionary", "CREATE TEXT SEARCH DICTIONARY qv_apiserver.words (TEMPLATE = simple)",
       "TEXT SEARCH DICTIONARY qv_apiserver.words", "text search dictionary qv_apiserver.words",
       "DROP TEXT SEARCH DICTIONARY qv_apiserver.words"},
      {"text search configuration", "CREATE TEXT SEARCH CONFIGURATION qv_apiserver.search (COPY = simple)",
       "TEXT SEARCH CONFIGURATION qv_apiserver.search", "text search configuration qv_apiserver.search",
       "DROP TEXT SEARCH CONFIGURATION qv_apiserver.search"},
      {"statistics object", "CREATE STATISTICS qv_apiserver.pairs ON id, project_id FROM qv_apiserver.groups",
       "STATISTICS qv_apiserver.pairs", "statistics object qv_apiserver.pairs", "DROP STATISTICS qv_apiserver.pairs"},
      {"sequence", "CREATE SEQUENCE qv_apiserver.numbers", "SEQUENCE qv_apiserver.numbers",
       "sequence qv_apiserver.numbers", "DROP SEQUENCE qv_apiserver.numbers"},
      {"the catalog's trigger function", "SELECT 1", "FUNCTION qv_apiserver.functions__scd2_close_fn()",
       "function qv_apiserver.functions__scd2_close_fn()",
       "ALTER FUNCTION qv_apiserver.functions__scd2_close_fn() OWNER TO " + owner()},
      {"the catalog's table", "SELECT 1", "TABLE qv_apiserver.bundles", "table qv_apiserver.bundles",
       "ALTER TABLE qv_apiserver.bundles OWNER TO " + owner()},
  };
  for (const auto& kind : kinds) {
    ASSERT_NO_FATAL_FAILURE(
        expect_layout({kind.kind, as_owner + kind.create + "; RESET ROLE; " + handed_to(in_project, kind.object),
                       as_owner + kind.drop, kind.described + in_project_owns},
                      {admin()}));
  }
  ASSERT_NO_FATAL_FAILURE(
      expect_layout({"created as the in-project role",
                     "GRANT CREATE ON SCHEMA qv_apiserver TO " + in_project + "; SET ROLE " + in_project +
                         "; CREATE FUNCTION qv_apiserver.planted() RETURNS int LANGUAGE sql AS 'SELECT 1'; RESET ROLE; "
                         "REVOKE CREATE ON SCHEMA qv_apiserver FROM " +
                         in_project,
                     "DROP FUNCTION qv_apiserver.planted()", "function qv_apiserver.planted()" + in_project_owns},
                    {admin()}));
}

// Whoever runs the upgrade (a superuser, an administrator with CREATEROLE
// or the owner), the same layouts are refused: the schema itself handed to
// a row-level-security role, a function handed to the across-projects
// role, a schema owner that a serving login can act as, and a table of a
// role that a login other than an administrator can act as. What the owner
// owns, of every kind, what a superuser, an administrator or a role that
// only the owner's members act as owns there, and a login that is a member
// of the owner alone (an administrator without CREATEROLE) pass.
TEST_F(HomeSchemaOwners, EachAdministratorIsRefusedTheSameLayoutsAndPassesTheSoundOnes) {
  const std::string in_project = roles().in_project();
  const std::string across = roles().across_projects();
  const std::string team = role_name("team");
  const std::string mallory = role_name("mallory");
  const std::string api = role_name("api");
  const std::string member = role_name("member");
  run("CREATE ROLE " + team + " NOLOGIN; CREATE ROLE " + mallory + " LOGIN IN ROLE " + team + "; CREATE ROLE " +
      member + " NOLOGIN IN ROLE " + owner() + "; CREATE ROLE " + role_name("plain") + " LOGIN IN ROLE " + owner() +
      "; GRANT CREATE ON DATABASE " + database_name() + " TO " + owner());
  const std::vector<admin_pool::AdminPool> pools = administrators();
  const Layout layouts[] = {
      {"the schema to the in-project role",
       "SET ROLE " + owner() + "; ALTER SCHEMA qv_apiserver OWNER TO " + in_project,
       "ALTER SCHEMA qv_apiserver OWNER TO " + owner(),
       "schema qv_apiserver belongs to " + in_project +
           ", a row-level-security role, which the owner and the serving logins act as; "},
      {"a function to the across-projects role",
       "SET ROLE " + owner() +
           "; CREATE FUNCTION qv_apiserver.f() RETURNS int LANGUAGE sql AS 'SELECT 1'; "
           "RESET ROLE; " +
           handed_to(across, "FUNCTION qv_apiserver.f()"),
       "DROP FUNCTION qv_apiserver.f()", "function qv_apiserver.f()" + of_the_owner(across)},
      {"the owner granted to a serving login", "GRANT " + owner() + " TO " + api, "REVOKE " + owner() + " FROM " + api,
       "schema qv_apiserver belongs to " + owner() + ", a role that login " + api + " can act as; "},
      {"a table of a role that a login acts as",
       "CREATE TABLE qv_apiserver.notes (n text); ALTER TABLE qv_apiserver.notes OWNER TO " + team,
       "DROP TABLE qv_apiserver.notes",
       "table qv_apiserver.notes belongs to " + team + ", a role that login " + mallory + " can act as; "},
      {"the owner's objects of every kind, a superuser's, an administrator's and a member's",
       "SET ROLE " + owner() +
           "; CREATE FUNCTION qv_apiserver.f() RETURNS int LANGUAGE sql AS 'SELECT 1'; "
           "CREATE PROCEDURE qv_apiserver.p() LANGUAGE sql AS 'SELECT 1'; "
           "CREATE AGGREGATE qv_apiserver.total(int) (SFUNC = int4pl, STYPE = int); "
           "CREATE OPERATOR qv_apiserver.### (LEFTARG = int, RIGHTARG = int, FUNCTION = int4pl); "
           "CREATE TYPE qv_apiserver.mood AS ENUM ('calm'); "
           "CREATE DOMAIN qv_apiserver.positive AS int CHECK (VALUE > 0); "
           "CREATE COLLATION qv_apiserver.plain FROM \"C\"; "
           "CREATE CONVERSION qv_apiserver.latin FOR 'LATIN1' TO 'UTF8' FROM iso8859_1_to_utf8; "
           "CREATE TEXT SEARCH DICTIONARY qv_apiserver.words (TEMPLATE = simple); "
           "CREATE TEXT SEARCH CONFIGURATION qv_apiserver.search (COPY = simple); "
           "CREATE STATISTICS qv_apiserver.pairs ON id, project_id FROM qv_apiserver.groups; "
           "CREATE SEQUENCE qv_apiserver.numbers; RESET ROLE; "
           "CREATE FUNCTION qv_apiserver.superusers() RETURNS int LANGUAGE sql AS 'SELECT 1'; "
           "CREATE FUNCTION qv_apiserver.administrators() RETURNS int LANGUAGE sql AS 'SELECT 1'; "
           "ALTER FUNCTION qv_apiserver.administrators() OWNER TO " +
           role_name("admin") +
           "; CREATE FUNCTION qv_apiserver.members() RETURNS int LANGUAGE sql AS 'SELECT 1'; "
           "ALTER FUNCTION qv_apiserver.members() OWNER TO " +
           member,
       "DROP FUNCTION qv_apiserver.f(), qv_apiserver.superusers(), qv_apiserver.administrators(), "
       "qv_apiserver.members(); DROP PROCEDURE qv_apiserver.p(); DROP AGGREGATE qv_apiserver.total(int); "
       "DROP OPERATOR qv_apiserver.### (int, int); DROP TYPE qv_apiserver.mood; DROP DOMAIN qv_apiserver.positive; "
       "DROP COLLATION qv_apiserver.plain; DROP CONVERSION qv_apiserver.latin; "
       "DROP TEXT SEARCH CONFIGURATION qv_apiserver.search; DROP TEXT SEARCH DICTIONARY qv_apiserver.words; "
       "DROP STATISTICS qv_apiserver.pairs; DROP SEQUENCE qv_apiserver.numbers",
       ""},
  };
  for (const Layout& layout : layouts) ASSERT_NO_FATAL_FAILURE(expect_layout(layout, pools));
}

}  // namespace
}  // namespace components::home_schema_owners
