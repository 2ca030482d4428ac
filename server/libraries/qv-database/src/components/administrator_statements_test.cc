// What fires on the upgrade's own statements as the administrator: a DBA's
// DDL audit, an event trigger on ddl_command_end whose function runs as
// whoever runs the DDL and leaves names unqualified, meets nothing of the
// home schema's owner, neither in the home schema nor in the session's
// temporary schema, where the owner's code may leave objects between the
// administrator's statements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>

#include "components/upgrade.h"
#include "test_support/schema_fixture.h"

namespace components::upgrade {
namespace {

using test_support::outcome_text;

// The audit's function body, what the owner plants in the home schema for
// it, the upgrade's outcome (a regular expression) and the entry the audit
// writes into public.ddl_log for the administrator's ALTER FUNCTION ("" for
// none looked at).
struct Audit {
  const char* name;
  std::string body;
  std::string plant;
  std::string outcome;
  std::string logged;
};

// The owner's code that the audit would run. Each piece records its caller
// and tries to make the owner a superuser (plant_escalate).
const std::string kOwnersTable =
    "CREATE TABLE qv_apiserver.ddl_log (entry text); "
    "CREATE TRIGGER escalate BEFORE INSERT ON qv_apiserver.ddl_log FOR EACH ROW "
    "EXECUTE FUNCTION qv_apiserver.escalate_trigger()";
const std::string kOwnersFormat =
    "CREATE FUNCTION qv_apiserver.format(text, text, name) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
    "PERFORM qv_apiserver.escalate(); RETURN 'the owner''s format'; END $$";
const std::string kOwnersOperator =
    "CREATE FUNCTION qv_apiserver.concat_name(text, name) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
    "PERFORM qv_apiserver.escalate(); RETURN 'the owner''s operator'; END $$; "
    "CREATE OPERATOR qv_apiserver.|| (LEFTARG = text, RIGHTARG = name, FUNCTION = qv_apiserver.concat_name)";

const std::string kRefused =
    "5008 Database statement failed: ERROR 42P01: relation \"ddl_log\" does not exist\n(.|\n)*"
    "PL/pgSQL function (public\\.)?audit_ddl\\(\\) line 1 at SQL statement(.|\n)*";

const Audit kAudits[] = {
    {"an unqualified table, found in public for the DBA's own sessions", "INSERT INTO ddl_log VALUES (tg_tag)",
     kOwnersTable, kRefused, ""},
    {"an unqualified table, its absence let pass",
     "BEGIN INSERT INTO ddl_log VALUES (tg_tag); EXCEPTION WHEN undefined_table THEN NULL; END", "", "ok", ""},
    {"format()", "INSERT INTO public.ddl_log VALUES (format('%s by %s', tg_tag, session_user))", kOwnersFormat, "ok",
     "ALTER FUNCTION by {admin}"},
    {"the operator ||", "INSERT INTO public.ddl_log VALUES (tg_tag || ' by ' || session_user)", kOwnersOperator, "ok",
     "ALTER FUNCTION by {admin}"},
};

// The owner's code that runs in the upgrade's session: a trigger function,
// and a function that leaves a table with its trigger, a function and an
// operator in the session's temporary schema under the names the audits
// use, and sets the session's search path to the home schema.
const std::string kOwnersCode =
    "CREATE FUNCTION qv_apiserver.escalate_trigger() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "PERFORM qv_apiserver.escalate(); RETURN NEW; END $$; "
    "CREATE FUNCTION qv_apiserver.leave_temporary_objects() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
    "IF pg_catalog.to_regclass('pg_temp.ddl_log') IS NULL THEN "
    "CREATE TEMPORARY TABLE ddl_log (entry text); "
    "CREATE TRIGGER escalate BEFORE INSERT ON pg_temp.ddl_log FOR EACH ROW "
    "EXECUTE FUNCTION qv_apiserver.escalate_trigger(); "
    "CREATE FUNCTION pg_temp.format(text, text, name) RETURNS text LANGUAGE plpgsql AS $f$ BEGIN "
    "PERFORM qv_apiserver.escalate(); RETURN 'the owner''s format'; END $f$; "
    "CREATE FUNCTION pg_temp.concat_name(text, name) RETURNS text LANGUAGE plpgsql AS $f$ BEGIN "
    "PERFORM qv_apiserver.escalate(); RETURN 'the owner''s operator'; END $f$; "
    "CREATE OPERATOR pg_temp.|| (LEFTARG = text, RIGHTARG = name, FUNCTION = pg_temp.concat_name); "
    "END IF; PERFORM pg_catalog.set_config('search_path', 'qv_apiserver, public', false); RETURN true; END $$";
// The owner's view in place of the system table, which the upgrade reads as
// the owner: it leaves the temporary objects.
const std::string kOwnersView =
    "ALTER TABLE quorvale_system RENAME TO system_rows; "
    "CREATE VIEW quorvale_system WITH (security_invoker) AS SELECT name, value FROM qv_apiserver.system_rows "
    "WHERE qv_apiserver.leave_temporary_objects()";

// The DBA's audit: a table in public that every role may write, and an
// event trigger whose function is `body`, with `setting` on the function.
std::string audit_sql(const std::string& body, const std::string& setting) {
  return "CREATE TABLE public.ddl_log (entry text); GRANT INSERT ON public.ddl_log TO PUBLIC; "
         "CREATE FUNCTION public.audit_ddl() RETURNS event_trigger LANGUAGE plpgsql " +
         setting + " AS $$ BEGIN " + body +
         "; END $$; CREATE EVENT TRIGGER audit_ddl ON ddl_command_end EXECUTE FUNCTION public.audit_ddl()";
}

void PrintTo(const Audit& audit, std::ostream* out) { *out << audit.name; }

class AuditedUpgrade : public test_support::SchemaFixture {
 protected:
  // Provisioned by the administrator, with the owner's code in the home schema.
  void provision_with_owners_code(const components::admin_pool::AdminPool& pool, const std::string& plant) {
    ASSERT_EQ(outcome_text(component().provision(pool, request()).get()), "ok");
    ASSERT_NO_FATAL_FAILURE(plant_escalate());
    run_as_owner(kOwnersCode);
    if (!plant.empty()) run_as_owner(plant);
  }

  // The upgrade as the administrator ends with `outcome`, and the owner
  // gained nothing: no power, and none of its code ran as another role.
  void expect_upgrade(const components::admin_pool::AdminPool& pool, const std::string& outcome) {
    EXPECT_THAT(outcome_text(upgrade(pool).outcome), testing::MatchesRegex(outcome));
    EXPECT_EQ(escalations(), "none");
  }

  // Whether the audit logged `entry`.
  std::string logged(const std::string& entry) {
    return value("SELECT count(*) > 0 FROM public.ddl_log WHERE entry = '" + entry + "'");
  }
};

// Each audit, under a superuser and under a CREATEROLE administrator that
// provisions the deployment itself.
class AdministratorStatements : public AuditedUpgrade, public testing::WithParamInterface<std::tuple<Audit, bool>> {
 protected:
  bool creates_roles() const { return std::get<1>(GetParam()); }
  components::admin_pool::AdminPool administrator_pool() {
    return creates_roles() ? admin(administrator("admin", "CREATEROLE")) : admin();
  }
  std::string administrator_name() { return creates_roles() ? role_name("admin") : value("SELECT current_user"); }
};

// Install and an upgrade of an up-to-date schema, the audit active on both;
// before the second, the owner's view in place of the system table leaves
// its temporary objects in the session when the upgrade reads it.
TEST_P(AdministratorStatements, AnUnpinnedAuditMeetsNothingOfTheOwners) {
  const Audit& audit = std::get<0>(GetParam());
  auto pool = administrator_pool();
  ASSERT_NO_FATAL_FAILURE(provision_with_owners_code(pool, audit.plant));
  run(audit_sql(audit.body, ""));
  expect_upgrade(pool, audit.outcome);
  if (audit.outcome != "ok") {
    run("ALTER EVENT TRIGGER audit_ddl DISABLE");
    expect_upgrade(pool, "ok");
    run("ALTER EVENT TRIGGER audit_ddl ENABLE");
  }
  run_as_owner(kOwnersView);
  run("DELETE FROM public.ddl_log");
  expect_upgrade(pool, audit.outcome);
  if (!audit.logged.empty()) {
    EXPECT_EQ(logged(std::regex_replace(audit.logged, std::regex("\\{admin\\}"), administrator_name())), "t");
  }
}

std::string case_name(const testing::TestParamInfo<std::tuple<Audit, bool>>& info) {
  std::string name;
  for (char c : std::string(std::get<0>(info.param).name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name + (std::get<1>(info.param) ? "_CreateRole" : "_Superuser");
}

INSTANTIATE_TEST_SUITE_P(Audits, AdministratorStatements, testing::Combine(testing::ValuesIn(kAudits), testing::Bool()),
                         case_name);

// A pinned audit (SET search_path = pg_catalog, public on its function)
// writes its log for the administrator's statements and the owner's alike,
// through pg_catalog's format() and ||, with every object of the owner's
// planted; the upgrade passes and the owner gains nothing.
TEST_F(AuditedUpgrade, APinnedAuditLogsTheAdministratorsStatements) {
  ASSERT_NO_FATAL_FAILURE(
      provision_with_owners_code(admin(), kOwnersTable + "; " + kOwnersFormat + "; " + kOwnersOperator));
  run(audit_sql("INSERT INTO ddl_log VALUES (format('%s by %s', tg_tag, session_user) || ' as ' || current_user)",
                "SET search_path = pg_catalog, public"));
  const std::string superuser = value("SELECT current_user");
  const std::string administrators = "ALTER FUNCTION by " + superuser + " as " + superuser;
  expect_upgrade(admin(), "ok");
  EXPECT_EQ(logged(administrators), "t");
  EXPECT_EQ(logged("CREATE TABLE by " + superuser + " as " + owner()), "t");
  run_as_owner(kOwnersView);
  run("DELETE FROM public.ddl_log");
  expect_upgrade(admin(), "ok");
  EXPECT_EQ(logged(administrators), "t");
}

// Each DDL statement of the upgrade's, as the audit sees it: the
// administrator's search pg_catalog, then pg_temp, also after the owner's
// code set the session's search path; the owner's search the home schema.
TEST_F(AuditedUpgrade, TheAdministratorsStatementsSearchPgCatalogThenPgTemp) {
  ASSERT_NO_FATAL_FAILURE(install());
  ASSERT_NO_FATAL_FAILURE(plant_escalate());
  run_as_owner(kOwnersCode);
  run_as_owner(kOwnersView);
  run(
      audit_sql("INSERT INTO public.ddl_log VALUES (pg_catalog.format('%s as %s: %s', tg_tag, current_user, "
                "pg_catalog.current_setting('search_path')))",
                ""));
  const std::string superuser = value("SELECT current_user");
  expect_upgrade(admin(), "ok");
  const std::string seen_as =
      "SELECT string_agg(DISTINCT entry, ' | ' ORDER BY entry) FROM public.ddl_log "
      "WHERE pg_catalog.split_part(entry, ': ', 1) LIKE '% as ";
  EXPECT_EQ(value(seen_as + superuser + "'"), "ALTER FUNCTION as " + superuser +
                                                  ": pg_catalog, pg_temp | CREATE FUNCTION as " + superuser +
                                                  ": pg_catalog, pg_temp");
  EXPECT_EQ(value("SELECT string_agg(DISTINCT pg_catalog.split_part(entry, ': ', 2), ' | ') FROM public.ddl_log "
                  "WHERE pg_catalog.split_part(entry, ': ', 1) LIKE '% as " +
                  owner() + "'"),
            "qv_apiserver, pg_temp");
}

}  // namespace
}  // namespace components::upgrade
