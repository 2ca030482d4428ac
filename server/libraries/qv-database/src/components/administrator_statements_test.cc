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

// What the owner plants in public, where it creates when the database is
// its own: format() and || that match the audit's calls better than
// pg_catalog's, and try to make the owner a superuser.
const std::string kPlantedInPublic =
    "CREATE FUNCTION public.format(text, text, name) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
    "PERFORM qv_apiserver.escalate(); RETURN 'the owner''s format'; END $$; "
    "CREATE FUNCTION public.concat_name(text, name) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
    "PERFORM qv_apiserver.escalate(); RETURN 'the owner''s operator'; END $$; "
    "CREATE OPERATOR public.|| (LEFTARG = text, RIGHTARG = name, FUNCTION = public.concat_name)";

// The administrator of each kind: a superuser, a CREATEROLE administrator
// that provisions the deployment itself, and the owner's own login.
struct Kind {
  const char* name;
  std::string attributes;  // of an administrator of this test; empty for the superuser
  bool owner = false;
};

class PinnedAudit : public AuditedUpgrade, public testing::WithParamInterface<Kind> {
 protected:
  components::admin_pool::AdminPool administrator_pool() {
    if (GetParam().owner) return admin(conninfo_with({{"user", owner()}, {"password", "owner pw"}}));
    return GetParam().attributes.empty() ? admin() : admin(administrator("admin", GetParam().attributes));
  }
  // The database belongs to the owner, which creates in public, and the
  // owner has planted its format() and || there.
  void plant_in_public(const components::admin_pool::AdminPool& pool) {
    ASSERT_NO_FATAL_FAILURE(provision_with_owners_code(GetParam().owner ? admin() : pool, kOwnersTable));
    run("ALTER DATABASE " + database_name() + " OWNER TO " + owner());
    run_as_owner(kPlantedInPublic);
  }
};

// The pin that the refusal gave before, pg_catalog then public, with the
// owner creating in public: the upgrade is refused before any change, and
// the refusal gives the pin to follow. Followed as given (ALTER FUNCTION
// ... SET search_path = pg_catalog, pg_temp, with the audit's table
// qualified already), the audit writes its log for the administrator's
// statements and the owner's alike, through pg_catalog's format() and ||,
// none of the owner's planted objects runs, and the upgrade passes, also
// after the owner's view in place of the system table leaves its temporary
// objects in the session.
TEST_P(PinnedAudit, TheRefusalsPinLogsTheAdministratorsStatementsAndRunsNothingOfTheOwners) {
  auto pool = administrator_pool();
  ASSERT_NO_FATAL_FAILURE(plant_in_public(pool));
  run(audit_sql(
      "INSERT INTO public.ddl_log VALUES (format('%s by %s', tg_tag, session_user) || ' as ' || current_user)",
      "SET search_path = pg_catalog, public"));
  const std::string advice = "ALTER FUNCTION public.audit_ddl() SET search_path = pg_catalog, pg_temp";
  expect_upgrade(pool, "5008 Database statement failed: ERROR P0001: event trigger audit_ddl (.|\n)*" +
                           std::regex_replace(advice, std::regex("[().]"), "\\$&") + "(.|\n)*");
  run(advice);
  run("DELETE FROM public.ddl_log");
  expect_upgrade(pool, "ok");
  EXPECT_EQ(value("SELECT count(*) > 0 FROM public.ddl_log WHERE entry LIKE 'ALTER FUNCTION by %'"), "t");
  EXPECT_EQ(value("SELECT count(*) FROM public.ddl_log WHERE entry LIKE '%owner''s%'"), "0");
  run_as_owner(kOwnersView);
  run("DELETE FROM public.ddl_log");
  expect_upgrade(pool, "ok");
  EXPECT_EQ(value("SELECT count(*) > 0 FROM public.ddl_log WHERE entry LIKE 'CREATE FUNCTION by %'"), "t");
  EXPECT_EQ(value("SELECT count(*) FROM public.ddl_log WHERE entry LIKE '%owner''s%'"), "0");
}

INSTANTIATE_TEST_SUITE_P(Administrators, PinnedAudit,
                         testing::Values(Kind{"Superuser", ""}, Kind{"CreateRole", "CREATEROLE"},
                                         Kind{"Owner", "", true}),
                         [](const testing::TestParamInfo<Kind>& kind) { return kind.param.name; });

// An audit whose function searches a schema that the owner, a serving login
// or PUBLIC can create in: the owner's format() or || planted there would
// run as the administrator on the upgrade's own DDL (the pin that the
// refusal gave before, pg_catalog then public, does that wherever the owner
// creates in public). The upgrade is refused before any change, naming the
// trigger, the schema and who creates there, and the safe pin; the owner
// gains nothing. The same when the function belongs to the owner, which
// could replace it.
class UnsafeAudit : public AuditedUpgrade, public testing::WithParamInterface<Kind> {};

TEST_P(UnsafeAudit, IsRefusedBeforeAnyChange) {
  const std::string database = database_name();
  const std::string login = role_name("api");
  auto pool = GetParam().attributes.empty() ? admin() : admin(administrator("admin", GetParam().attributes));
  ASSERT_NO_FATAL_FAILURE(provision_with_owners_code(pool, ""));
  ASSERT_EQ(outcome_text(upgrade(pool).outcome), "ok");
  run_as_owner("UPDATE qv_apiserver.quorvale_system SET value = 'opensource' WHERE name = 'edition'");
  const std::string pin = "SET search_path = pg_catalog, public";
  const struct {
    const char* layout;
    std::string change;
    std::string setting;
    std::string found;
    std::string undo;
  } cases[] = {
      {"the database belongs to the owner", "ALTER DATABASE " + database + " OWNER TO " + owner(), pin,
       "searches schema public (search_path = pg_catalog, public), in which " + owner() + " can create",
       "ALTER DATABASE " + database + " OWNER TO " + value("SELECT current_user")},
      {"PUBLIC creates in public, as in a cluster upgraded from before 15", "GRANT CREATE ON SCHEMA public TO PUBLIC",
       pin, "searches schema public (search_path = pg_catalog, public), in which PUBLIC can create",
       "REVOKE CREATE ON SCHEMA public FROM PUBLIC"},
      {"a serving login creates in the audit's schema",
       "CREATE SCHEMA audit; CREATE ROLE " + login + " LOGIN IN ROLE " + roles().in_project() +
           "; GRANT CREATE ON SCHEMA audit TO " + login,
       "SET search_path = pg_catalog, audit",
       "searches schema audit (search_path = pg_catalog, audit), in which " + login + " can create",
       "DROP SCHEMA audit; DROP ROLE " + login},
      {"the owner creates schemas in the database", "GRANT CREATE ON DATABASE " + database + " TO " + owner(),
       "SET search_path = pg_catalog, audit_log",
       "searches schema audit_log (search_path = pg_catalog, audit_log), which does not exist and which " + owner() +
           " can create in database " + database,
       "REVOKE CREATE ON DATABASE " + database + " FROM " + owner()},
      {"the function belongs to the owner", "", "SET search_path = pg_catalog, pg_temp",
       "belongs to " + owner() + ", which can replace it", ""},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.layout);
    if (!test_case.change.empty()) run(test_case.change);
    run(audit_sql("INSERT INTO public.ddl_log VALUES (format('%s by %s', tg_tag, session_user))", test_case.setting));
    if (test_case.found.starts_with("belongs")) run("ALTER FUNCTION public.audit_ddl() OWNER TO " + owner());
    if (test_case.change.starts_with("ALTER DATABASE")) run_as_owner(kPlantedInPublic);
    run("DELETE FROM public.ddl_log");
    expect_upgrade(pool, "5008 Database statement failed: ERROR P0001: event trigger audit_ddl fires on the "
                         "upgrade's own statements with the powers of the administrator, and its function "
                         "public\\.audit_ddl\\(\\) " +
                             std::regex_replace(test_case.found, std::regex("[().]"), "\\$&") +
                             "(.|\n)*ALTER FUNCTION public\\.audit_ddl\\(\\) SET search_path = pg_catalog, "
                             "pg_temp, and qualify every other name it uses(.|\n)*");
    EXPECT_EQ(value("SELECT count(*) FROM public.ddl_log"), "0");
    EXPECT_EQ(value("SELECT value FROM qv_apiserver.quorvale_system WHERE name = 'edition'"), "opensource");
    run("DROP EVENT TRIGGER audit_ddl; DROP FUNCTION public.audit_ddl(); DROP TABLE public.ddl_log; "
        "DROP FUNCTION IF EXISTS public.format(text, text, name); DROP OPERATOR IF EXISTS public.|| (text, name); "
        "DROP FUNCTION IF EXISTS public.concat_name(text, name)");
    if (!test_case.undo.empty()) run(test_case.undo);
  }
}

INSTANTIATE_TEST_SUITE_P(Administrators, UnsafeAudit,
                         testing::Values(Kind{"Superuser", ""}, Kind{"CreateRole", "CREATEROLE"}),
                         [](const testing::TestParamInfo<Kind>& kind) { return kind.param.name; });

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
