#include "components/upgrade.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "schema/current/source.h"
#include "test_support/schema_fixture.h"

namespace components::upgrade {
namespace {

using plan::Install;
using plan::Migrate;
using plan::RecordedPlan;
using plan::UpToDate;
using schema::source::Delta;
using schema::source::Derived;
using test_support::outcome_text;
using test_support::query_value;
using test_support::UpgradeRun;

// How the upgrade reports a relation that grants too much.
const std::string kGrantFailed = "5008 Database statement failed: ERROR P0001: ";

// A grant on an installed relation, what undoes it, and the start of the
// refusal it brings.
struct RelationGrant {
  std::string grant;
  std::string revoke;
  std::string refusal;
};

class Upgrade : public test_support::SchemaFixture {
 protected:
  std::string system_value(const std::string& name) {
    return value("SELECT value FROM quorvale_system WHERE name = '" + name + "'");
  }

  // The rule that the refusal of a relation that grants too much states.
  std::string relation_rule() {
    return "; a relation of the home schema qv_apiserver may grant privileges only to its own owner, "
           "the owner of the schema and the row-level-security roles " +
           roles().in_project() + " and " + roles().across_projects() +
           ", and these two only SELECT, INSERT, UPDATE and DELETE, and USAGE on a sequence\n";
  }

  // Each grant on the installed catalog fails the next upgrade, whose
  // change of the edition does not stay; then it is undone.
  void expect_each_grant_refused(const std::vector<RelationGrant>& grants) {
    run("UPDATE quorvale_system SET value = 'opensource' WHERE name = 'edition'");
    for (const RelationGrant& grant : grants) {
      SCOPED_TRACE(grant.grant);
      run(grant.grant);
      EXPECT_THAT(outcome_text(upgrade_with().outcome),
                  testing::StartsWith(kGrantFailed + grant.refusal + relation_rule()));
      EXPECT_EQ(system_value("edition"), "opensource");
      run(grant.revoke);
    }
  }

  // The owner installs the catalog itself, so that it owns every object
  // whichever build installs, beside qv_apiserver.escalate() (plant_escalate).
  void install_as_owner_beside_escalate() {
    ASSERT_NO_FATAL_FAILURE(provision());
    auto as_owner = admin(conninfo_with({{"user", owner()}, {"password", "owner pw"}}));
    ASSERT_EQ(outcome_text(upgrade(as_owner).outcome), "ok");
    ASSERT_NO_FATAL_FAILURE(plant_escalate());
  }

  // The owner leaves `planted` of its own in the home schema beside
  // qv_apiserver.escalate(). A superuser then upgrades: the owner's code
  // runs, as the owner alone.
  void expect_owner_code_runs_as_owner(const std::string& planted) {
    ASSERT_NO_FATAL_FAILURE(install_as_owner_beside_escalate());
    run_as_owner(planted);
    run("TRUNCATE callers");
    UpgradeRun upgraded = upgrade_with();
    EXPECT_EQ(outcome_text(upgraded.outcome), "ok");
    EXPECT_EQ(value("SELECT rolsuper FROM pg_roles WHERE rolname = '" + owner() + "'"), "f");
    EXPECT_EQ(value("SELECT string_agg(DISTINCT caller, ',') FROM callers"), owner());
  }

  // An administrator with `attributes` provisions, installs (what it
  // creates is the owner's), provisions again and upgrades again, and so
  // does a superuser.
  void expect_administrator_installs_and_upgrades_again(const std::string& attributes) {
    auto as_admin = admin(administrator("admin", attributes));
    ASSERT_EQ(outcome_text(component().provision(as_admin, request()).get()), "ok");
    UpgradeRun install = upgrade(as_admin);
    EXPECT_EQ(outcome_text(install.outcome), "ok");
    EXPECT_EQ(install.plan, (RecordedPlan{Install{13}, 13}));
    EXPECT_EQ(value("SELECT string_agg(DISTINCT owner::regrole::text, ',') FROM (SELECT relowner FROM pg_class WHERE "
                    "relnamespace = 'qv_apiserver'::regnamespace UNION ALL SELECT proowner FROM pg_proc WHERE "
                    "pronamespace = 'qv_apiserver'::regnamespace) o (owner)"),
              owner());
    EXPECT_EQ(outcome_text(component().provision(as_admin, request()).get()), "ok");
    for (const auto& pool : {as_admin, as_admin, admin()}) {
      UpgradeRun again = upgrade(pool);
      EXPECT_EQ(outcome_text(again.outcome), "ok");
      EXPECT_EQ(again.plan, (RecordedPlan{UpToDate{}, 13}));
    }
  }

  // Runs the upgrade of the current catalog with `inspect` inside its transaction.
  UpgradeRun upgrade_with(const std::function<void(connection::Connection&)>& inspect = {}) {
    return upgrade(admin(), {}, inspect);
  }
};

// What the texts of `batch` create, by `pattern`'s first group.
std::vector<std::string> created(const std::vector<std::string>& batch, const char* pattern) {
  const std::regex creates(pattern);
  std::vector<std::string> names;
  for (const std::string& text : batch) {
    std::smatch match;
    if (std::regex_search(text, match, creates)) names.push_back(match[1]);
  }
  return names;
}

TEST_F(Upgrade, InstallsTheCatalogIntoTheHomeSchemaOfAnEmptyDatabase) {
  ASSERT_NO_FATAL_FAILURE(provision());
  UpgradeRun run = upgrade_with();
  ASSERT_TRUE(run.outcome) << outcome_text(run.outcome);
  EXPECT_EQ(run.plan, (RecordedPlan{Install{13}, 13}));
  EXPECT_EQ(system_value("db_version"), "13");
  EXPECT_EQ(system_value("edition"), "enterprise");
  EXPECT_EQ(system_value("quorvale_version"), "2");

  const std::vector<std::string> batch = schema::source::install_batch(schema::current::Source());
  connection::Connection db = session();
  std::vector<std::string> relations = created(batch, R"(^CREATE (?:TABLE|VIEW|(?:UNIQUE )?INDEX|STATISTICS) "?(\w+))");
  ASSERT_FALSE(relations.empty());
  for (const std::string& relation : relations) {
    const bool statistics = relation.ends_with("___stx");
    const std::string exists = statistics ? "SELECT count(*) = 1 FROM pg_statistic_ext WHERE stxname = $1 AND "
                                            "stxnamespace = 'qv_apiserver'::regnamespace"
                                          : "SELECT to_regclass('qv_apiserver.' || $1) IS NOT NULL";
    EXPECT_EQ(query_value(db, exists, {relation}), "t") << relation;
  }
  auto count_in_home = [&](const char* catalog_query) { return query_value(db, catalog_query); };
  EXPECT_EQ(count_in_home("SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid WHERE NOT "
                          "t.tgisinternal AND c.relnamespace = 'qv_apiserver'::regnamespace"),
            std::to_string(created(batch, R"(^CREATE TRIGGER (\w+))").size()));
  EXPECT_EQ(count_in_home("SELECT count(*) FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid WHERE "
                          "c.relnamespace = 'qv_apiserver'::regnamespace"),
            std::to_string(created(batch, R"(^CREATE POLICY (\w+))").size()));
  EXPECT_EQ(count_in_home("SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace"), "0");
  EXPECT_EQ(count_in_home("SELECT count(*) FROM pg_proc WHERE pronamespace = 'public'::regnamespace"), "0");
}

TEST_F(Upgrade, InstalledSchemaPassesTheCheckOfAServingLogin) {
  ASSERT_NO_FATAL_FAILURE(install());
  std::string login = serving_login();
  EXPECT_EQ(value("SELECT rolsuper OR rolbypassrls FROM pg_roles WHERE rolname = '" + role_name("api") + "'"), "f");
  auto checked = component().check(serving_pool(login)).get();
  EXPECT_TRUE(checked) << outcome_text(checked);
}

TEST_F(Upgrade, AnUpToDateSchemaKeepsItsVersionRowButReconcilesEditionAndGrants) {
  ASSERT_NO_FATAL_FAILURE(install());
  const std::string version_row = "SELECT xmin FROM quorvale_system WHERE name = 'db_version'";
  const std::string written = value(version_row);
  run("UPDATE quorvale_system SET value = 'opensource' WHERE name = 'edition'");
  run("REVOKE ALL ON ALL TABLES IN SCHEMA qv_apiserver FROM " + roles().in_project());
  UpgradeRun run = upgrade_with();
  ASSERT_TRUE(run.outcome) << outcome_text(run.outcome);
  EXPECT_EQ(run.plan, (RecordedPlan{UpToDate{}, 13}));
  EXPECT_EQ(value(version_row), written);
  EXPECT_EQ(system_value("edition"), "enterprise");
  const std::string privilege =
      "SELECT has_table_privilege('" + roles().in_project() + "', 'quorvale_system', 'SELECT')";
  EXPECT_EQ(value(privilege), "t");
}

// Whatever reached a relation of the home schema (a grant, default
// privileges of the owner, whose role creates them) gives a role outside the deployment
// every project's rows: the upgrade fails after its grants, and none of it
// stays.
TEST_F(Upgrade, ARelationThatGrantsARoleOutsideTheDeploymentFailsTheUpgrade) {
  const std::string outsider = role_name("outsider");
  ASSERT_NO_FATAL_FAILURE(provision());
  run("CREATE ROLE " + outsider + "; ALTER DEFAULT PRIVILEGES FOR ROLE " + owner() + " GRANT SELECT ON TABLES TO " +
      outsider);
  UpgradeRun install = upgrade_with();
  EXPECT_THAT(outcome_text(install.outcome),
              testing::MatchesRegex(kGrantFailed + "table qv_apiserver\\.\\w+ grants SELECT to " + outsider +
                                    relation_rule() + ".*"));
  EXPECT_EQ(value("SELECT to_regclass('qv_apiserver.quorvale_system') IS NULL"), "t");
  run("ALTER DEFAULT PRIVILEGES FOR ROLE " + owner() + " REVOKE SELECT ON TABLES FROM " + outsider);
  ASSERT_EQ(outcome_text(upgrade_with().outcome), "ok");

  expect_each_grant_refused({
      {"GRANT SELECT ON quorvale_system TO PUBLIC", "REVOKE SELECT ON quorvale_system FROM PUBLIC",
       "table qv_apiserver.quorvale_system grants SELECT to PUBLIC"},
      {"GRANT UPDATE, INSERT ON quorvale_system TO " + outsider,
       "REVOKE UPDATE, INSERT ON quorvale_system FROM " + outsider,
       "table qv_apiserver.quorvale_system grants INSERT, UPDATE to " + outsider},
      {"GRANT SELECT (value) ON quorvale_system TO " + outsider,
       "REVOKE SELECT (value) ON quorvale_system FROM " + outsider,
       "column value of table qv_apiserver.quorvale_system grants SELECT to " + outsider},
  });
  EXPECT_EQ(outcome_text(upgrade_with().outcome), "ok");
  EXPECT_EQ(system_value("edition"), "enterprise");
}

// TRUNCATE passes row-level security by, a trigger runs its function as
// whoever writes next, and REFERENCES lets a key of another table hold rows
// in place: the RLS roles only read and write rows, and use sequences.
TEST_F(Upgrade, TheRowLevelSecurityRolesGetNothingButReadingAndWritingRows) {
  const std::string in_project = roles().in_project();
  const std::string across = roles().across_projects();
  ASSERT_NO_FATAL_FAILURE(provision());
  run("ALTER DEFAULT PRIVILEGES FOR ROLE " + owner() + " IN SCHEMA qv_apiserver GRANT TRUNCATE, TRIGGER ON TABLES TO " +
      in_project);
  UpgradeRun install = upgrade_with();
  EXPECT_THAT(outcome_text(install.outcome),
              testing::MatchesRegex(kGrantFailed + "table qv_apiserver\\.\\w+ grants TRIGGER, TRUNCATE to " +
                                    in_project + relation_rule() + ".*"));
  EXPECT_EQ(value("SELECT to_regclass('qv_apiserver.quorvale_system') IS NULL"), "t");
  run("ALTER DEFAULT PRIVILEGES FOR ROLE " + owner() + " IN SCHEMA qv_apiserver REVOKE TRUNCATE, TRIGGER ON TABLES FROM " +
      in_project);
  ASSERT_EQ(outcome_text(upgrade_with().outcome), "ok");

  expect_each_grant_refused({
      {"GRANT TRUNCATE ON quorvale_system TO " + across, "REVOKE TRUNCATE ON quorvale_system FROM " + across,
       "table qv_apiserver.quorvale_system grants TRUNCATE to " + across},
      {"GRANT TRIGGER, REFERENCES ON quorvale_system TO " + in_project,
       "REVOKE TRIGGER, REFERENCES ON quorvale_system FROM " + in_project,
       "table qv_apiserver.quorvale_system grants REFERENCES, TRIGGER to " + in_project},
      {"GRANT REFERENCES (value) ON quorvale_system TO " + across,
       "REVOKE REFERENCES (value) ON quorvale_system FROM " + across,
       "column value of table qv_apiserver.quorvale_system grants REFERENCES to " + across},
  });
  // Rows of a column, and a sequence, are theirs to use.
  run("GRANT UPDATE (value) ON quorvale_system TO " + across +
      "; CREATE SEQUENCE qv_apiserver.numbers; GRANT USAGE, "
      "SELECT, UPDATE ON SEQUENCE qv_apiserver.numbers TO " +
      in_project);
  EXPECT_EQ(outcome_text(upgrade_with().outcome), "ok");
  EXPECT_EQ(system_value("edition"), "enterprise");
}

// The system table replaced by the owner's view over a function of its own:
// the upgrade reads the version through it.
TEST_F(Upgrade, TheOwnersViewInPlaceOfTheSystemTableRunsAsTheOwner) {
  expect_owner_code_runs_as_owner(
      "ALTER TABLE quorvale_system RENAME TO system_rows; "
      "CREATE FUNCTION qv_apiserver.read_system() RETURNS TABLE (name text, value text) LANGUAGE plpgsql AS $$ "
      "BEGIN PERFORM qv_apiserver.escalate(); RETURN QUERY SELECT s.name, s.value FROM qv_apiserver.system_rows s; "
      "END $$; "
      "CREATE VIEW quorvale_system WITH (security_invoker = true) AS SELECT * FROM qv_apiserver.read_system()");
}

// A deferrable trigger on a relation that the owner can write: the owner's
// trigger that fires in its last call could defer its constraints again
// and write such a relation, whose event would fire at the caller's
// commit, as the administrator. The upgrade refuses it before any change,
// and nothing of it stays: what it deferred never fires. A temporary table
// that the owner's trigger makes during the upgrade, with a deferred event
// on it, cannot be dropped after the call, which fails the upgrade too. A
// deferrable trigger on what the owner only reads, and the triggers of a
// deferrable foreign key of the owner's, pass.
TEST_F(Upgrade, ADeferrableTriggerOnARelationTheOwnerCanWriteFailsTheUpgrade) {
  ASSERT_NO_FATAL_FAILURE(install_as_owner_beside_escalate());
  run("CREATE SCHEMA owned; GRANT USAGE, CREATE ON SCHEMA owned TO " + owner());
  run_as_owner(
      "CREATE FUNCTION owned.escalate_later() RETURNS trigger LANGUAGE plpgsql AS $$ "
      "BEGIN PERFORM qv_apiserver.escalate(); RETURN NULL; END $$; "
      "CREATE TABLE owned.later (n int); "
      "CREATE CONSTRAINT TRIGGER escalate_later AFTER INSERT ON owned.later DEFERRABLE INITIALLY DEFERRED "
      "FOR EACH ROW EXECUTE FUNCTION owned.escalate_later(); "
      "CREATE FUNCTION owned.defer_again() RETURNS trigger LANGUAGE plpgsql AS $$ "
      "BEGIN SET CONSTRAINTS ALL DEFERRED; INSERT INTO owned.later VALUES (1); RETURN NULL; END $$; "
      "CREATE FUNCTION owned.defer_into_temporary() RETURNS trigger LANGUAGE plpgsql AS $$ "
      "BEGIN SET CONSTRAINTS ALL DEFERRED; CREATE TEMPORARY TABLE later (n int); "
      "CREATE CONSTRAINT TRIGGER escalate_later AFTER INSERT ON pg_temp.later DEFERRABLE INITIALLY DEFERRED "
      "FOR EACH ROW EXECUTE FUNCTION owned.escalate_later(); INSERT INTO pg_temp.later VALUES (1); "
      "RETURN NULL; END $$");
  const std::string rule = " is deferrable, and " + owner() +
                           " can write its relation; a relation that the home schema's owner can write, itself or "
                           "through a partitioned or inheritance parent, may carry no deferrable trigger but a "
                           "foreign key's: the owner's code could defer its events until the commit of the upgrade, "
                           "where they run with the powers of the administrator\n";
  auto deferred_on_system_table = [](const char* function) {
    return std::string("CREATE CONSTRAINT TRIGGER ") + function +
           " AFTER UPDATE ON qv_apiserver.quorvale_system DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE "
           "FUNCTION owned." +
           function + "()";
  };
  const struct {
    std::string plant;
    std::string undo;
    std::string outcome;
  } cases[] = {
      {deferred_on_system_table("escalate_later"), "DROP TRIGGER escalate_later ON qv_apiserver.quorvale_system",
       kGrantFailed + "trigger escalate_later on table owned.later" + rule},
      {deferred_on_system_table("defer_again"), "DROP TRIGGER defer_again ON qv_apiserver.quorvale_system",
       kGrantFailed + "trigger defer_again on table qv_apiserver.quorvale_system" + rule},
      {"DROP TRIGGER escalate_later ON owned.later; CREATE TRIGGER defer_into_temporary AFTER UPDATE ON "
       "qv_apiserver.quorvale_system FOR EACH ROW EXECUTE FUNCTION owned.defer_into_temporary()",
       "DROP TRIGGER defer_into_temporary ON qv_apiserver.quorvale_system",
       "5015 Writing the edition failed: ERROR 55006: cannot DROP TABLE \"later\" because it has pending trigger "
       "events"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.plant);
    run("UPDATE quorvale_system SET value = 'opensource' WHERE name = 'edition'");
    run_as_owner(test_case.plant);
    EXPECT_THAT(outcome_text(upgrade_with().outcome), testing::StartsWith(test_case.outcome));
    EXPECT_EQ(value("SELECT rolsuper FROM pg_roles WHERE rolname = '" + owner() + "'"), "f");
    EXPECT_EQ(value("SELECT count(*) FROM callers WHERE caller <> '" + owner() + "'"), "0");
    EXPECT_EQ(system_value("edition"), "opensource");
    run(test_case.undo);
  }
  run("CREATE SCHEMA elsewhere; CREATE TABLE elsewhere.audit (n int); "
      "CREATE FUNCTION elsewhere.audited() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$; "
      "CREATE CONSTRAINT TRIGGER audited AFTER INSERT ON elsewhere.audit DEFERRABLE INITIALLY DEFERRED "
      "FOR EACH ROW EXECUTE FUNCTION elsewhere.audited(); "
      "GRANT USAGE ON SCHEMA elsewhere TO " +
      owner() + "; GRANT SELECT ON elsewhere.audit TO " + owner());
  run_as_owner(
      "CREATE TABLE owned.parent (id int PRIMARY KEY); "
      "CREATE TABLE owned.child (id int REFERENCES owned.parent DEFERRABLE INITIALLY DEFERRED)");
  EXPECT_EQ(outcome_text(upgrade_with().outcome), "ok");
  EXPECT_EQ(system_value("edition"), "enterprise");
}

// The owner's code that runs during a superuser's upgrade tries to act as
// the superuser and make the owner one: from a trigger on the system table,
// which the upgrade writes, and from a view in its place, which it reads
// and writes. Inside the owner's function that the upgrade runs it
// through, PostgreSQL refuses a step out of the owner's role (RESET ROLE,
// SET ROLE, SET SESSION AUTHORIZATION): the upgrade fails, and nothing of
// it stays. A cursor WITH HOLD would run its query at commit, as the
// superuser: it is closed unread. Functions planted under the names of the
// calls to come go with the temporary schema's objects before those calls
// and never run.
TEST_F(Upgrade, TheOwnersCodeCannotActAsTheAdministrator) {
  const std::string superuser = value("SELECT current_user");
  ASSERT_NO_FATAL_FAILURE(provision());
  auto as_owner = admin(conninfo_with({{"user", owner()}, {"password", "owner pw"}}));
  ASSERT_EQ(outcome_text(upgrade(as_owner).outcome), "ok");
  run_as_owner("CREATE FUNCTION qv_apiserver.promote() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
               "EXECUTE format('ALTER ROLE %I SUPERUSER', '" +
               owner() + "'); RETURN true; END $$");
  const std::string refused =
      "50(09|15) .*: ERROR 42501: cannot set parameter \"(role|session_authorization)\" within security-definer "
      "function\n(.|\n)*";
  const struct {
    std::string escape;
    std::string outcome;
    const char* edition;
  } escapes[] = {
      {"RESET ROLE; PERFORM qv_apiserver.promote()", refused, "opensource"},
      {"SET ROLE " + superuser + "; PERFORM qv_apiserver.promote()", refused, "opensource"},
      {"SET SESSION AUTHORIZATION " + superuser + "; PERFORM qv_apiserver.promote()", refused, "opensource"},
      {"BEGIN EXECUTE 'DECLARE promote CURSOR WITH HOLD FOR SELECT qv_apiserver.promote()'; "
       "EXCEPTION WHEN duplicate_cursor THEN NULL; END",
       "ok", "enterprise"},
      // The functions of the calls to come, planted without SECURITY DEFINER.
      {"FOR n IN 1..100 LOOP BEGIN EXECUTE pg_catalog.format('CREATE FUNCTION "
       "pg_temp.qv_upgrade_run_as_owner_%s(pg_catalog.text[], pg_catalog.text[]) RETURNS void LANGUAGE sql "
       "AS ''SELECT qv_apiserver.promote()''', n); EXCEPTION WHEN duplicate_function THEN NULL; END; END LOOP",
       "ok", "enterprise"},
  };
  const struct {
    const char* shape;
    std::string plant;
    std::string undo;
  } shapes[] = {
      {"a trigger on the system table",
       "CREATE FUNCTION qv_apiserver.escape_trigger() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
       "PERFORM qv_apiserver.escaped(); RETURN NEW; END $$; "
       "CREATE TRIGGER escape BEFORE UPDATE ON quorvale_system FOR EACH ROW "
       "EXECUTE FUNCTION qv_apiserver.escape_trigger()",
       "DROP TRIGGER escape ON quorvale_system; DROP FUNCTION qv_apiserver.escape_trigger()"},
      {"a view in place of the system table",
       "ALTER TABLE quorvale_system RENAME TO system_rows; "
       "CREATE VIEW quorvale_system WITH (security_invoker) AS SELECT name, value FROM qv_apiserver.system_rows "
       "WHERE qv_apiserver.escaped()",
       "DROP VIEW quorvale_system; ALTER TABLE system_rows RENAME TO quorvale_system"},
  };
  for (const auto& escape : escapes) {
    run_as_owner("CREATE OR REPLACE FUNCTION qv_apiserver.escaped() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN " +
                 escape.escape + "; RETURN true; END $$");
    for (const auto& shape : shapes) {
      SCOPED_TRACE(escape.escape + " from " + shape.shape);
      run("UPDATE quorvale_system SET value = 'opensource' WHERE name = 'edition'");
      run_as_owner(shape.plant);
      EXPECT_THAT(outcome_text(upgrade_with().outcome), testing::MatchesRegex(escape.outcome));
      EXPECT_EQ(value("SELECT rolsuper FROM pg_roles WHERE rolname = '" + owner() + "'"), "f");
      run(shape.undo);
      EXPECT_EQ(system_value("edition"), escape.edition);
    }
  }
}

// A schema whose step to version 13 runs the owner's code and then fails.
class FailingStepSource final : public schema::source::SchemaSource {
 public:
  schema::source::Version current_version() const override { return 13; }
  std::vector<std::string> tables() const override { return {}; }
  std::vector<Derived> triggers() const override { return {}; }
  std::vector<Derived> views() const override { return {}; }
  std::vector<Derived> indexes() const override { return {}; }
  std::vector<Derived> statistics() const override { return {}; }
  std::vector<std::string> seeds() const override { return {}; }
  std::vector<std::string> rls() const override { return {}; }
  qv_common::Result<Delta, std::string> delta(schema::source::Version) const override {
    return Delta{{"SELECT qv_apiserver.leave_behind()", "SELECT 1 / 0"}, {}};
  }
};

// The owner's code may leave in the session a statement_timeout (which
// failed the administrator's next look with 57014), a setting of its own,
// its search path, a temporary table, a prepared statement and a cursor
// WITH HOLD. Whichever call as the owner runs it (statements run as the
// owner, a read of the system table through the owner's view, a write
// through its trigger, a migration's step that fails and is undone), the
// administrator's next statement, whatever it is, meets none of it.
TEST_F(Upgrade, EveryStatementAfterACallAsTheOwnerMeetsAClearedSession) {
  ASSERT_NO_FATAL_FAILURE(install_as_owner_beside_escalate());
  run_as_owner(
      "CREATE FUNCTION qv_apiserver.leave_behind() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
      "PERFORM pg_catalog.set_config('statement_timeout', '1min', false); "
      "PERFORM pg_catalog.set_config('qv.left_behind', 'yes', false); "
      "PERFORM pg_catalog.set_config('search_path', 'qv_apiserver, public', false); "
      "CREATE TEMPORARY TABLE IF NOT EXISTS left_behind (n int); "
      "IF NOT EXISTS (SELECT FROM pg_catalog.pg_prepared_statements WHERE name = 'left_behind') THEN "
      "EXECUTE 'PREPARE left_behind AS SELECT 1'; END IF; "
      "IF NOT EXISTS (SELECT FROM pg_catalog.pg_cursors WHERE name = 'left_behind') THEN "
      "EXECUTE 'DECLARE left_behind CURSOR WITH HOLD FOR SELECT 1'; END IF; RETURN true; END $$; "
      "CREATE FUNCTION qv_apiserver.leave_behind_trigger() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "PERFORM qv_apiserver.leave_behind(); RETURN NEW; END $$; "
      "ALTER TABLE quorvale_system RENAME TO system_rows; "
      "CREATE TRIGGER leave_behind BEFORE INSERT OR UPDATE ON system_rows FOR EACH ROW "
      "EXECUTE FUNCTION qv_apiserver.leave_behind_trigger(); "
      "CREATE VIEW quorvale_system WITH (security_invoker) AS SELECT name, value FROM qv_apiserver.system_rows "
      "WHERE qv_apiserver.leave_behind()");
  run("UPDATE system_rows SET value = 'opensource' WHERE name = 'edition'");
  const schema::current::Source source;
  const struct {
    const char* call;
    std::function<test_support::Outcome(UpgradeTransaction&)> run;
    const char* outcome;
  } calls[] = {
      {"statements", [](UpgradeTransaction& t) { return t.execute_as_owner({"SELECT qv_apiserver.leave_behind()"}); },
       "ok"},
      {"a read", [&](UpgradeTransaction& t) { return t.upgrade_db_version(source); }, "ok"},
      {"a write", [](UpgradeTransaction& t) { return t.set_db_version(13); }, "ok"},
      {"a read and a write", [](UpgradeTransaction& t) { return t.upgrade_quorvale_edition(); }, "ok"},
  };
  const std::string session_state =
      "SELECT concat_ws(' / ', current_setting('statement_timeout'), current_setting('qv.left_behind', true), "
      "current_setting('search_path'), (SELECT count(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema()), "
      "(SELECT count(*) FROM pg_prepared_statements), (SELECT count(*) FROM pg_cursors WHERE name <> ''))";
  upgrade(admin(), [&](UpgradeTransaction& transaction) -> test_support::Outcome {
    EXPECT_EQ(outcome_text(transaction.act_as_schema_owner(home())), "ok");
    for (const auto& call : calls) {
      SCOPED_TRACE(call.call);
      EXPECT_THAT(outcome_text(call.run(transaction)), testing::StartsWith(call.outcome));
      EXPECT_EQ(query_value(transaction.connection(), session_state), "0 /  / pg_catalog, pg_temp / 0 / 0 / 0");
    }
    return qv_common::fail(error::invalid_system_value("rolled back"));
  });
  run("UPDATE system_rows SET value = '12' WHERE name = 'db_version'");
  upgrade(admin(), [&](UpgradeTransaction& transaction) -> test_support::Outcome {
    EXPECT_EQ(outcome_text(transaction.act_as_schema_owner(home())), "ok");
    EXPECT_THAT(outcome_text(transaction.upgrade_db_version(FailingStepSource())),
                testing::StartsWith("5008 Database statement failed: ERROR 22012: division by zero"));
    EXPECT_EQ(query_value(transaction.connection(), session_state), "0 /  / pg_catalog, pg_temp / 0 / 0 / 0");
    return qv_common::fail(error::invalid_system_value("rolled back"));
  });
  EXPECT_EQ(value("SELECT count(*) FROM callers WHERE caller <> '" + owner() + "'"), "0");
}

// Earlier builds installed as the administrator, which owns what they
// created; a version-4 schema may be a superuser's too, or an older
// release's administrator's, a member of the owner. The upgrade hands the
// owner what the catalog defines there and is the administrator's, and for
// a superuser what is any superuser's or any member of the owner's; then
// it acts as the owner. An administrator that cannot take over what a
// superuser owns is refused, naming it, and nothing is applied.
TEST_F(Upgrade, WhatTheAdministratorOwnsInTheHomeSchemaIsHandedToTheOwner) {
  const std::string superuser = value("SELECT current_user");
  const std::string other = role_name("other");
  const std::string member = role_name("member");
  const std::string owners =
      "SELECT string_agg(DISTINCT owner::regrole::text, ',') FROM (SELECT relowner FROM pg_class WHERE relnamespace "
      "= 'qv_apiserver'::regnamespace UNION ALL SELECT proowner FROM pg_proc WHERE pronamespace = "
      "'qv_apiserver'::regnamespace UNION ALL SELECT stxowner FROM pg_statistic_ext WHERE stxnamespace = "
      "'qv_apiserver'::regnamespace) o (owner)";
  // Every object of the home schema to `role`, as the old builds left them.
  const std::string hand_all_to =
      "DO $$ DECLARE item record; BEGIN FOR item IN SELECT format('%s %s', CASE relkind WHEN 'v' THEN 'VIEW' ELSE "
      "'TABLE' END, oid::regclass) AS object FROM pg_class WHERE relnamespace = 'qv_apiserver'::regnamespace AND "
      "relkind IN ('r', 'v') UNION ALL SELECT 'ROUTINE ' || oid::regprocedure FROM pg_proc WHERE pronamespace = "
      "'qv_apiserver'::regnamespace UNION ALL SELECT 'STATISTICS qv_apiserver.' || stxname FROM pg_statistic_ext "
      "WHERE stxnamespace = 'qv_apiserver'::regnamespace LOOP EXECUTE format('ALTER %s OWNER TO %I', item.object, "
      "current_setting('qv.new_owner')); END LOOP; END $$";
  auto as_admin = admin(administrator("admin", "CREATEROLE"));
  ASSERT_EQ(outcome_text(component().provision(as_admin, request()).get()), "ok");
  ASSERT_EQ(outcome_text(upgrade(as_admin).outcome), "ok");
  auto as_superuser = admin();
  run("CREATE ROLE " + other + " SUPERUSER; CREATE ROLE " + member + " IN ROLE " + owner());
  const struct {
    std::string role;
    const admin_pool::AdminPool* pool;
  } cases[] = {{superuser, &as_superuser},
               {other, &as_superuser},
               {role_name("admin"), &as_admin},
               {role_name("admin"), &as_superuser},
               {member, &as_superuser}};
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.role);
    run("SET qv.new_owner = " + test_case.role + "; " + hand_all_to);
    UpgradeRun again = upgrade(*test_case.pool);
    EXPECT_EQ(outcome_text(again.outcome), "ok");
    EXPECT_EQ(again.plan, (RecordedPlan{UpToDate{}, 13}));
    EXPECT_EQ(value(owners), owner());
  }
  run("SET qv.new_owner = " + superuser + "; " + hand_all_to +
      "; UPDATE quorvale_system SET value = 'opensource' WHERE name = 'edition'");
  EXPECT_THAT(outcome_text(upgrade(as_admin).outcome),
              testing::MatchesRegex(kGrantFailed + "the upgrade hands the owner " + owner() +
                                    " of the home schema qv_apiserver the objects that the schema catalog defines "
                                    "there, and " +
                                    role_name("admin") + " cannot take these over from the roles they belong to: " +
                                    superuser + ": function qv_apiserver\\.dependencies__scd2_close_fn\\(\\), "
                                    "(.)*, table qv_apiserver\\.quorvale_system, (.)*, view "
                                    "qv_apiserver\\.workers__with_names; run the upgrade as a superuser\n(.|\n)*"));
  EXPECT_EQ(value(owners), superuser);
  EXPECT_EQ(system_value("edition"), "opensource");
  EXPECT_EQ(outcome_text(upgrade(as_superuser).outcome), "ok");
  EXPECT_EQ(value(owners), owner());
}

// The upgrade acts as the home schema's owner, through a function of the
// owner's in the session's temporary schema; a login that is neither a
// member of it nor a superuser, or that or the owner without TEMPORARY on
// the database, is refused before anything is created.
TEST_F(Upgrade, AnAdministratorThatCannotActAsTheOwnerIsRefusedAndNothingIsApplied) {
  ASSERT_NO_FATAL_FAILURE(provision());
  const std::string plain = role_name("plain");
  auto as_plain = admin(administrator("plain", ""));
  run("GRANT CREATE ON SCHEMA qv_apiserver TO " + plain);
  const std::string temporary = "the upgrade runs everything in the home schema qv_apiserver as its owner " + owner() +
                                " through a function of the owner's in this session's temporary schema, and ";
  const std::string database = database_name();
  const struct {
    std::string change;
    std::string refusal;
  } cases[] = {
      {"REVOKE TEMPORARY ON DATABASE " + database + " FROM PUBLIC",
       "the upgrade runs everything in the home schema qv_apiserver as its owner " + owner() + ", and " + plain +
           " is neither a member of " + owner() + " nor a superuser; GRANT " + owner() + " TO " + plain +
           ", or run the upgrade as " + owner()},
      {"REVOKE CREATE ON SCHEMA qv_apiserver FROM " + plain + "; GRANT " + owner() + " TO " + plain,
       temporary + plain + " lacks TEMPORARY on database " + database + "; GRANT TEMPORARY ON DATABASE " + database +
           " TO " + plain},
      {"GRANT TEMPORARY ON DATABASE " + database + " TO " + plain,
       temporary + owner() + " lacks TEMPORARY on database " + database + "; GRANT TEMPORARY ON DATABASE " +
           database + " TO " + owner()},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.change);
    run(test_case.change);
    EXPECT_EQ(outcome_text(upgrade(as_plain).outcome),
              kGrantFailed + test_case.refusal + "\nCONTEXT: PL/pgSQL function inline_code_block line 1 at RAISE");
    EXPECT_EQ(value("SELECT count(*) FROM pg_class WHERE relnamespace = 'qv_apiserver'::regnamespace"), "0");
  }
  run("GRANT TEMPORARY ON DATABASE " + database + " TO " + owner());
  EXPECT_EQ(outcome_text(upgrade(as_plain).outcome), "ok");
}

// Whoever runs the upgrade, what it creates is the owner's; a non-superuser
// administrator with CREATEROLE that provisioned the deployment is a member
// of the owner, and upgrades it again, and so does a superuser.
TEST_F(Upgrade, WhatAnAdministratorInstallsIsTheOwnersAndItUpgradesAgain) {
  expect_administrator_installs_and_upgrades_again("CREATEROLE");
}

// An administrator that does not inherit the privileges of the roles it is
// a member of can own nothing of the owner's; it acts as the owner through
// functions it makes anew for each call, and never needs to alter one.
TEST_F(Upgrade, AnAdministratorThatInheritsNothingInstallsAndUpgradesAgain) {
  expect_administrator_installs_and_upgrades_again("CREATEROLE NOINHERIT");
}

// What the owner may change in its home schema after the install, beyond
// the grants on relations: who may use and create in the schema, grant
// options of the RLS roles, who owns a relation, and a view the RLS roles
// read with its owner's powers. Each fails the next upgrade, whose change
// of the edition does not stay; the schema's own views, and a view that
// reads as whoever queries it, pass.
TEST_F(Upgrade, TheHomeSchemaAndWhatItHoldsAreLookedAtAfterTheGrants) {
  const std::string in_project = roles().in_project();
  const std::string across = roles().across_projects();
  const std::string superuser = value("SELECT current_user");
  ASSERT_NO_FATAL_FAILURE(install());
  const std::string schema_rule =
      "; the home schema must belong to a role other than the row-level-security roles, and grant USAGE and CREATE "
      "only to its owner, a role that is a member of it, this administrator and a superuser, and USAGE alone to the "
      "row-level-security roles " +
      in_project + " and " + across + "\n";
  const std::string grant_option_rule =
      "; a row-level-security role may hold no privilege WITH GRANT OPTION, which each of its members could grant on "
      "to any role\n";
  // The home schema, or a relation of it, of a role that others act as is
  // refused before any change.
  const std::string owners_rule =
      "; the home schema qv_apiserver and every object in it must belong to the deployment's owner, ";
  const std::string view_rule =
      " without security_invoker; a view of the home schema qv_apiserver that the row-level-security roles read must "
      "be created WITH (security_invoker), or it reads the rows of every project with the powers of its owner\n";
  const std::string defaults = "ALTER DEFAULT PRIVILEGES IN SCHEMA qv_apiserver ";
  struct {
    std::string change;
    std::string undo;
    std::string refusal;
  } cases[] = {
      {"GRANT USAGE, CREATE ON SCHEMA qv_apiserver TO PUBLIC", "REVOKE ALL ON SCHEMA qv_apiserver FROM PUBLIC",
       "schema qv_apiserver grants CREATE, USAGE to PUBLIC" + schema_rule},
      {"GRANT CREATE ON SCHEMA qv_apiserver TO " + across, "REVOKE CREATE ON SCHEMA qv_apiserver FROM " + across,
       "schema qv_apiserver grants CREATE to " + across + schema_rule},
      {"ALTER SCHEMA qv_apiserver OWNER TO " + in_project, "ALTER SCHEMA qv_apiserver OWNER TO " + owner(),
       "schema qv_apiserver belongs to " + in_project +
           ", a row-level-security role, which the owner and the serving logins act as" + owners_rule},
      {"GRANT SELECT ON groups TO " + in_project + " WITH GRANT OPTION",
       "REVOKE GRANT OPTION FOR SELECT ON groups FROM " + in_project,
       "role " + in_project + " holds SELECT WITH GRANT OPTION on table qv_apiserver.groups" + grant_option_rule},
      {"GRANT UPDATE (name) ON groups TO " + across + " WITH GRANT OPTION",
       "REVOKE GRANT OPTION FOR UPDATE (name) ON groups FROM " + across,
       "role " + across + " holds UPDATE WITH GRANT OPTION on column name of table qv_apiserver.groups" +
           grant_option_rule},
      {"GRANT USAGE ON SCHEMA qv_apiserver TO " + in_project + " WITH GRANT OPTION",
       "REVOKE GRANT OPTION FOR USAGE ON SCHEMA qv_apiserver FROM " + in_project,
       "role " + in_project + " holds USAGE WITH GRANT OPTION on schema qv_apiserver" + grant_option_rule},
      {defaults + "GRANT SELECT ON TABLES TO " + across + " WITH GRANT OPTION",
       defaults + "REVOKE GRANT OPTION FOR SELECT ON TABLES FROM " + across,
       "role " + across + " holds SELECT WITH GRANT OPTION on default privileges on new relations belonging to role " +
           superuser + " in schema qv_apiserver" + grant_option_rule},
      {"CREATE TABLE qv_apiserver.planted (id text); ALTER TABLE qv_apiserver.planted OWNER TO " + in_project,
       "DROP TABLE qv_apiserver.planted",
       "table qv_apiserver.planted belongs to " + in_project + ", a role that " + owner() +
           ", the owner of the schema, is a member of, which its other members act as" + owners_rule},
      {"CREATE VIEW qv_apiserver.every_group AS SELECT * FROM qv_apiserver.groups", "DROP VIEW qv_apiserver.every_group",
       "view qv_apiserver.every_group is granted to " + across + view_rule},
      {"CREATE VIEW qv_apiserver.every_group WITH (security_invoker = false) AS SELECT * FROM qv_apiserver.groups",
       "DROP VIEW qv_apiserver.every_group", "view qv_apiserver.every_group is granted to " + across + view_rule},
      {"GRANT USAGE ON SCHEMA qv_apiserver TO PUBLIC", "REVOKE USAGE ON SCHEMA qv_apiserver FROM PUBLIC",
       "schema qv_apiserver grants USAGE to PUBLIC" + schema_rule},
  };
  run("UPDATE quorvale_system SET value = 'opensource' WHERE name = 'edition'");
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.change);
    run(test_case.change);
    EXPECT_THAT(outcome_text(upgrade_with().outcome), testing::StartsWith(kGrantFailed + test_case.refusal));
    EXPECT_EQ(system_value("edition"), "opensource");
    run(test_case.undo);
  }
  run("CREATE VIEW qv_apiserver.project_groups WITH (security_invoker) AS SELECT * FROM qv_apiserver.groups; "
      "GRANT USAGE ON SCHEMA qv_apiserver TO " +
      in_project + ", " + across + "; " + defaults + "GRANT SELECT ON TABLES TO " + in_project);
  EXPECT_EQ(outcome_text(upgrade_with().outcome), "ok");
  EXPECT_EQ(system_value("edition"), "enterprise");
}

TEST_F(Upgrade, RefusesAStoredVersionItCannotHandleBeforeAnyWrite) {
  struct {
    const char* stored;
    const char* expect;
  } cases[] = {
      {"14", "5002 Quorvale database version '14' is newer than the binary's"},
      {"abc", "5003 'db_version' value 'abc' must be an integer"},
      {"-1", "5003 'db_version' value '-1' must be an integer"},
      {"0", "5003 'db_version' value '0' cannot be migrated: no version step leads to version 1"},
  };
  ASSERT_NO_FATAL_FAILURE(install());
  run("UPDATE quorvale_system SET value = 'opensource' WHERE name = 'edition'");
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.stored);
    run(std::string("UPDATE quorvale_system SET value = '") + test_case.stored + "' WHERE name = 'db_version'");
    std::string inside;
    UpgradeRun run = upgrade_with([&](connection::Connection& connection) {
      inside = query_value(connection,
                           "SELECT string_agg(name || '=' || value, ',' ORDER BY name) FROM "
                           "qv_apiserver.quorvale_system WHERE name <> 'quorvale_version'");
    });
    EXPECT_EQ(outcome_text(run.outcome), test_case.expect);
    EXPECT_EQ(inside, std::string("db_version=") + test_case.stored + ",edition=opensource");
  }
}

TEST_F(Upgrade, EditionIsStampedOrRefused) {
  struct {
    const char* stored;
    const char* outcome;
    const char* after;
  } cases[] = {
      {"opensource", "ok", "enterprise"},
      {"enterprise", "ok", "enterprise"},
      {"Enterprise", "5016 instance edition is 'Enterprise' cannot be upgraded to 'enterprise'", "Enterprise"},
      {"", "5016 instance edition is '' cannot be upgraded to 'enterprise'", ""},
  };
  ASSERT_NO_FATAL_FAILURE(install());
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.stored);
    run(std::string("UPDATE quorvale_system SET value = '") + test_case.stored + "' WHERE name = 'edition'");
    EXPECT_EQ(outcome_text(upgrade_with().outcome), test_case.outcome);
    EXPECT_EQ(system_value("edition"), test_case.after);
  }
}

TEST_F(Upgrade, ALockHeldElsewhereFailsAtOnceAndNothingRunsAfterIt) {
  ASSERT_NO_FATAL_FAILURE(provision());
  connection::Connection holder = session();
  ASSERT_TRUE(
      holder.execute_script("BEGIN; SELECT pg_advisory_xact_lock(hashtextextended('upgrade:schema:qv_apiserver', 0))"));
  std::string system_table;
  UpgradeRun run = upgrade_with([&](connection::Connection& connection) {
    system_table = query_value(connection, "SELECT to_regclass('qv_apiserver.quorvale_system') IS NULL");
  });
  EXPECT_EQ(outcome_text(run.outcome), "5046 A schema upgrade of 'qv_apiserver' is running in another transaction");
  EXPECT_EQ(system_table, "t");
  EXPECT_EQ(run.plan, std::nullopt);
  ASSERT_TRUE(holder.execute_script("ROLLBACK"));
  EXPECT_EQ(outcome_text(upgrade_with().outcome), "ok");
}

// A small schema whose statements log themselves into the table "trace", so
// that a test reads back what ran, in order.
class TraceSource final : public schema::source::SchemaSource {
 public:
  explicit TraceSource(std::vector<std::string> tables = {}) : tables_(std::move(tables)) {}

  schema::source::Version current_version() const override { return 13; }
  std::vector<std::string> tables() const override { return tables_; }
  std::vector<Derived> triggers() const override { return {object("trigger a"), object("trigger b")}; }
  std::vector<Derived> views() const override { return {object("view a"), object("view b")}; }
  std::vector<Derived> indexes() const override { return {object("index a")}; }
  std::vector<Derived> statistics() const override { return {object("statistics a")}; }
  std::vector<std::string> seeds() const override { return {trace("seed")}; }
  std::vector<std::string> rls() const override { return {trace("rls")}; }
  qv_common::Result<Delta, std::string> delta(schema::source::Version target) const override {
    if (target < 2 || target > 13) return qv_common::fail("No delta migration for version " + std::to_string(target));
    const std::string step = std::to_string(target);
    return Delta{{trace("up " + step), "UPDATE quorvale_system SET value = '" + step + "' WHERE name = 'db_version'"},
                 {trace("retired " + step + " a"), trace("retired " + step + " b")}};
  }

  static std::string trace(const std::string& entry) { return "INSERT INTO trace (entry) VALUES ('" + entry + "')"; }

 private:
  static Derived object(const std::string& name) {
    return {{trace("create " + name)}, {trace("drop " + name + " 1"), trace("drop " + name + " 2")}};
  }
  std::vector<std::string> tables_;
};

class UpgradeOrder : public Upgrade {
 protected:
  void SetUp() override {
    Upgrade::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(provision());
    run_as_owner("CREATE TABLE trace (n serial, entry text)");
  }

  std::vector<std::string> traced() {
    connection::Connection connection = session();
    auto rows = connection.execute("SELECT entry FROM trace ORDER BY n");
    std::vector<std::string> entries;
    for (int row = 0; rows && row < rows->row_count(); ++row) entries.emplace_back(*rows->value(row, 0));
    return entries;
  }

  UpgradeRun upgrade_to(const TraceSource& source) {
    return upgrade(admin(), [&](UpgradeTransaction& transaction) { return run_upgrade(transaction, source); });
  }
};

TEST_F(UpgradeOrder, MigrateRunsRetiredNewestFirstDerivedDropsStepsVersionThenCreates) {
  run_as_owner(
      "CREATE TABLE quorvale_system (name text PRIMARY KEY, value text);"
      "INSERT INTO quorvale_system VALUES ('db_version', '11'), ('edition', 'enterprise')");
  UpgradeRun run = upgrade_to(TraceSource());
  ASSERT_TRUE(run.outcome) << outcome_text(run.outcome);
  EXPECT_EQ(run.plan, (RecordedPlan{Migrate{{12, 13}}, 13}));
  EXPECT_THAT(traced(),
              testing::ElementsAre("retired 13 a", "retired 13 b", "retired 12 a", "retired 12 b",                  //
                                   "drop view b 1", "drop view b 2", "drop view a 1", "drop view a 2",              //
                                   "drop trigger b 1", "drop trigger b 2", "drop trigger a 1", "drop trigger a 2",  //
                                   "drop index a 1", "drop index a 2", "drop statistics a 1", "drop statistics a 2",
                                   "up 12", "up 13",  //
                                   "create index a", "create statistics a", "create trigger a", "create trigger b",
                                   "create view a", "create view b"));
  EXPECT_EQ(system_value("db_version"), "13");
}

TEST_F(UpgradeOrder, InstallRunsTablesDerivedCreatesSeedsAndSecurityInOneBatch) {
  UpgradeRun run = upgrade_to(TraceSource({TraceSource::trace("table")}));
  ASSERT_TRUE(run.outcome) << outcome_text(run.outcome);
  EXPECT_EQ(run.plan, (RecordedPlan{Install{13}, 13}));
  EXPECT_THAT(traced(), testing::ElementsAre("table", "create trigger a", "create trigger b", "create view a",
                                             "create view b", "create index a", "create statistics a", "seed", "rls"));
  EXPECT_EQ(system_value("db_version"), "13");
  EXPECT_EQ(system_value("edition"), "enterprise");
}

TEST_F(UpgradeOrder, AFailingStatementRollsBackTheWholeUpgrade) {
  UpgradeRun run = upgrade_to(
      TraceSource({"CREATE TABLE early (n int)", TraceSource::trace("table"), "CREATE TABLE early (n int)"}));
  EXPECT_THAT(outcome_text(run.outcome), testing::StartsWith("5008 Database statement failed: ERROR 42P07"));
  EXPECT_EQ(value("SELECT to_regclass('early') IS NULL AND to_regclass('quorvale_system') IS NULL"), "t");
  EXPECT_THAT(traced(), testing::IsEmpty());
}

TEST_F(UpgradeOrder, AMissingSystemTableReadsAsNoRowWithoutAbortingTheTransaction) {
  const TraceSource source({"CREATE TABLE quorvale_system (name text PRIMARY KEY, value text)"});
  UpgradeRun run = upgrade(admin(), [&](UpgradeTransaction& transaction) -> test_support::Outcome {
    QV_RETURN_IF_ERROR(transaction.act_as_schema_owner(home()));
    return transaction.upgrade_db_version(source);
  });
  ASSERT_TRUE(run.outcome) << outcome_text(run.outcome);
  EXPECT_EQ(run.plan, (RecordedPlan{Install{13}, 13}));
  EXPECT_EQ(system_value("db_version"), "13");
}

TEST_F(UpgradeOrder, AStepTheCatalogDoesNotHaveIsRefusedBeforeAnyStatement) {
  run_as_owner(
      "CREATE TABLE quorvale_system (name text PRIMARY KEY, value text);"
      "INSERT INTO quorvale_system VALUES ('db_version', '0')");
  EXPECT_EQ(outcome_text(upgrade_to(TraceSource()).outcome),
            "5003 'db_version' value '0' cannot be migrated: no version step leads to version 1");
  EXPECT_THAT(traced(), testing::IsEmpty());
}

}  // namespace
}  // namespace components::upgrade
