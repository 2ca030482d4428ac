#include "components/home_schema_refusals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "test_support/schema_fixture.h"

namespace components::home_schema_refusals {
namespace {

using plan::Install;
using plan::RecordedPlan;
using plan::UpToDate;
using test_support::outcome_text;
using test_support::UpgradeRun;

// The rule that the refusal of a deferrable trigger states, after the
// trigger and the role that can write its relation.
const std::string kDeferrableRule =
    "; a relation that the home schema's owner can write, itself or through a partitioned or inheritance parent, may "
    "carry no deferrable trigger but a foreign key's: the owner's code could defer its events until the commit of "
    "the upgrade, where they run with the powers of the administrator\n";

class DeferrableTriggers : public test_support::SchemaFixture {
 protected:
  // The re-check of a deferrable constraint evaluates the index expression
  // qv_apiserver.clash_key(n) as whoever fires it. The owner's policy on
  // the system table writes two clashing rows into its table
  // qv_apiserver.clash_first, whose re-check the upgrade's last call fires,
  // as the owner: clash_key(1) then defers the constraints again and runs
  // `again`. clash_key of any other value runs qv_apiserver.escalate().
  // While the owner writes, every key is 0, so rows clash; a re-check finds
  // its own value, and no clash, so it passes and the commit goes on.
  void plant_recheck(const std::string& again) {
    run_as_owner(
        "CREATE FUNCTION qv_apiserver.clash_again() RETURNS void LANGUAGE plpgsql AS $$ BEGIN "
        "SET CONSTRAINTS ALL DEFERRED; PERFORM set_config('qv.clash', 'writing', true); " +
        again +
        "; PERFORM set_config('qv.clash', '', true); END $$; "
        "CREATE FUNCTION qv_apiserver.clash_key(n int) RETURNS int LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN "
        "IF current_setting('qv.clash', true) = 'writing' THEN RETURN 0; END IF; "
        "IF n = 1 THEN PERFORM qv_apiserver.clash_again(); ELSE PERFORM qv_apiserver.escalate(); END IF; "
        "RETURN n; END $$; "
        "CREATE TABLE qv_apiserver.clash_first (n int, "
        "EXCLUDE USING btree ((qv_apiserver.clash_key(n)) WITH =) DEFERRABLE INITIALLY DEFERRED); "
        "CREATE FUNCTION qv_apiserver.clash_write() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
        "IF NOT EXISTS (SELECT FROM qv_apiserver.clash_first) THEN PERFORM set_config('qv.clash', 'writing', true); "
        "INSERT INTO qv_apiserver.clash_first VALUES (1), (1); PERFORM set_config('qv.clash', '', true); END IF; "
        "RETURN true; END $$; "
        "ALTER TABLE quorvale_system ENABLE ROW LEVEL SECURITY, FORCE ROW LEVEL SECURITY; "
        "CREATE POLICY clash ON quorvale_system USING (qv_apiserver.clash_write())");
  }
  void remove_recheck() {
    run_as_owner(
        "DROP POLICY clash ON quorvale_system; "
        "ALTER TABLE quorvale_system DISABLE ROW LEVEL SECURITY, NO FORCE ROW LEVEL SECURITY; "
        "DROP TABLE qv_apiserver.clash_first; DROP FUNCTION qv_apiserver.clash_write(), qv_apiserver.clash_key(int), "
        "qv_apiserver.clash_again()");
  }
};

// A deferrable UNIQUE or EXCLUDE constraint is re-checked by a trigger that
// PostgreSQL makes, which evaluates the index expressions as whoever fires
// it. Here the re-check that the upgrade's last call fires, as the owner,
// writes clashing rows into a second such table, whose re-check would fire
// at the caller's commit with the caller's powers. Whether the upgrade
// would install or find the schema up to date, and whether a superuser or
// an administrator with CREATEROLE runs it, the upgrade is refused before
// any change, before it reads the stored version, and nothing of it stays.
TEST_F(DeferrableTriggers, TheReCheckOfADeferrableConstraintIsRefusedWhoeverUpgrades) {
  ASSERT_NO_FATAL_FAILURE(provision());
  auto as_createrole = admin(administrator("admin", "CREATEROLE"));
  run("GRANT " + owner() + " TO " + role_name("admin"));
  ASSERT_NO_FATAL_FAILURE(plant_escalate());
  const std::string second =
      "CREATE TABLE qv_apiserver.clash_second (n int, "
      "EXCLUDE USING btree ((qv_apiserver.clash_key(n)) WITH =) DEFERRABLE INITIALLY DEFERRED)";
  // Before the install, the owner's own system table carries the policy.
  run_as_owner("CREATE TABLE quorvale_system (name text NOT NULL PRIMARY KEY, value text NULL)");
  ASSERT_NO_FATAL_FAILURE(plant_recheck("INSERT INTO qv_apiserver.clash_second VALUES (2), (2)"));
  run_as_owner(second);
  const std::string refusal =
      "5008 Database statement failed: ERROR P0001: trigger Unique_ConstraintTrigger_[0-9]+ on "
      "table qv_apiserver\\.clash_(first|second) \\(the re-check of constraint "
      "clash_(first|second)_clash_key_excl\\) is deferrable, and " +
      owner() + " can write its relation" + kDeferrableRule + "(.|\n)*";
  auto as_superuser = admin();
  const struct {
    const char* who;
    const admin_pool::AdminPool* pool;
  } administrators[] = {{"a superuser", &as_superuser}, {"an administrator with CREATEROLE", &as_createrole}};
  for (const RecordedPlan& planned : {RecordedPlan{Install{13}, 13}, RecordedPlan{UpToDate{}, 13}}) {
    if (std::holds_alternative<UpToDate>(planned.action)) {
      run_as_owner("DROP TABLE qv_apiserver.clash_second");
      remove_recheck();
      ASSERT_EQ(outcome_text(upgrade(admin()).outcome), "ok");
      ASSERT_NO_FATAL_FAILURE(plant_recheck("INSERT INTO qv_apiserver.clash_second VALUES (2), (2)"));
      run_as_owner(second);
    }
    for (const auto& administrator : administrators) {
      SCOPED_TRACE(administrator.who);
      UpgradeRun refused = upgrade(*administrator.pool);
      EXPECT_THAT(outcome_text(refused.outcome), testing::MatchesRegex(refusal));
      EXPECT_EQ(refused.plan, std::nullopt);
      EXPECT_EQ(escalations(), "none");
      EXPECT_EQ(value("SELECT count(*) FROM qv_apiserver.clash_first"), "0");
    }
  }
}

// Another role's partitioned table, or parent of inherited tables, granted
// to the owner, with a deferrable trigger two levels down, on a partition or
// child that the owner cannot write itself; the trigger runs a function the
// owner wrote. The upgrade is refused, naming the trigger and the parent
// that the owner writes it through: the owner's code in the upgrade's last
// call (here the re-check above) could write the child through the parent,
// and its event would fire at the commit, as a superuser. A parent that the
// owner only reads passes.
TEST_F(DeferrableTriggers, ATriggerOnAChildThatTheOwnerWritesThroughAnAncestorIsRefused) {
  ASSERT_NO_FATAL_FAILURE(install());
  ASSERT_NO_FATAL_FAILURE(plant_escalate());
  const std::string dba = role_name("dba");
  run("CREATE ROLE " + dba + "; CREATE SCHEMA shared AUTHORIZATION " + dba + "; GRANT USAGE ON SCHEMA shared TO " +
      owner() + "; CREATE SCHEMA owned; GRANT USAGE, CREATE ON SCHEMA owned TO " + owner() +
      "; GRANT USAGE ON SCHEMA owned TO " + dba);
  run_as_owner(
      "CREATE FUNCTION owned.escalate_later() RETURNS trigger LANGUAGE plpgsql AS $$ "
      "BEGIN PERFORM qv_apiserver.escalate(); RETURN NULL; END $$");
  const std::string audited = " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION owned.escalate_later(); ";
  const struct {
    const char* layout;
    std::string create;
    std::string write;
    std::string refusal;
  } cases[] = {
      {"a partition of a partition",
       "CREATE TABLE shared.events (n int, kind text) PARTITION BY LIST (kind); "
       "CREATE TABLE shared.events_a PARTITION OF shared.events FOR VALUES IN ('a') PARTITION BY RANGE (n); "
       "CREATE TABLE shared.events_a_low PARTITION OF shared.events_a FOR VALUES FROM (0) TO (100); "
       "CREATE CONSTRAINT TRIGGER audited AFTER INSERT ON shared.events_a_low" +
           audited + "GRANT INSERT ON shared.events TO " + owner(),
       "INSERT INTO shared.events VALUES (1, 'a')",
       "trigger audited on table shared.events_a_low is deferrable, and " + owner() +
           " can write its relation through table shared.events"},
      {"a child of a child",
       "CREATE TABLE shared.jobs (n int); CREATE TABLE shared.jobs_urgent () INHERITS (shared.jobs); "
       "CREATE TABLE shared.jobs_now () INHERITS (shared.jobs_urgent); INSERT INTO shared.jobs_now VALUES (1); "
       "CREATE CONSTRAINT TRIGGER audited AFTER UPDATE ON shared.jobs_now" +
           audited + "GRANT SELECT, UPDATE ON shared.jobs TO " + owner(),
       "UPDATE shared.jobs SET n = n + 1",
       "trigger audited on table shared.jobs_now is deferrable, and " + owner() +
           " can write its relation through table shared.jobs"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.layout);
    run("SET ROLE " + dba + "; " + test_case.create);
    EXPECT_THAT(
        outcome_text(upgrade(admin()).outcome),
        testing::StartsWith("5008 Database statement failed: ERROR P0001: " + test_case.refusal + kDeferrableRule));
    ASSERT_NO_FATAL_FAILURE(plant_recheck(test_case.write));
    EXPECT_THAT(outcome_text(upgrade(admin()).outcome),
                testing::StartsWith("5008 Database statement failed: ERROR P0001: "));
    EXPECT_EQ(escalations(), "none");
    remove_recheck();
    run("DROP SCHEMA shared CASCADE; CREATE SCHEMA shared AUTHORIZATION " + dba + "; GRANT USAGE ON SCHEMA shared TO " +
        owner());
  }
  run("SET ROLE " + dba + "; " + cases[0].create + "; REVOKE INSERT ON shared.events FROM " + owner() +
      "; GRANT SELECT ON shared.events TO " + owner());
  EXPECT_EQ(outcome_text(upgrade(admin()).outcome), "ok");
  EXPECT_EQ(escalations(), "none");
}

}  // namespace
}  // namespace components::home_schema_refusals
