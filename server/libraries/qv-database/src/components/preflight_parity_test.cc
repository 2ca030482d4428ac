// Preflight against the upgrade, on one table of layouts: every refusal the
// upgrade makes before its first change, and sound layouts, under each kind
// of administrator a layout applies to. On each, preflight and the upgrade
// agree: both pass, or both refuse and name what the layout planted. A
// disagreement either way fails.
//
// A layout is planted by the superuser and undone after; the upgrade runs
// in a transaction that is always rolled back, so one schema serves a whole
// table. To add a layout, add a row to kInstalled (a schema at the
// catalog's version) or kVersionFour (a version-4 schema, which the upgrade
// migrates). Its texts name this test's roles and database by the markers
// {owner}, {in_project}, {across}, {admin}, {old}, {superuser} and
// {database}.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "components/upgrade.h"
#include "test_support/schema_fixture.h"

namespace components::upgrade {
namespace {

using test_support::outcome_text;

// The administrators a layout applies to.
enum Administrators : unsigned {
  // The kinds are single bits, so a Layout can name several of them at once as an OR.
  // expect_agreement runs a layout under a pool only when `layout.administrators & kind` is
  // non-zero. For example, kCreateRole | kOwner is 6, and 6 & kSuperuser is 0, so the superuser is
  // skipped for that layout.
  kSuperuser = 1,
  kCreateRole = 2,  // a member of the owner with CREATEROLE, as one that provisioned the deployment
  kOwner = 4,       // the owner's own login
  // kEvery is 7, every bit set. It is the default for Layout::administrators, so a row that names
  // no administrators runs under all three pools.
  kEvery = kSuperuser | kCreateRole | kOwner,
};

// One row of a table. plant and undo are run before and after the row's checks, and both pass
// through marked() first, so they may use the markers.
struct Layout {
  // Used as the SCOPED_TRACE for the row, so a failure message names the layout it came from.
  const char* name;
  // May be empty, in which case nothing is run before the checks, as in the "nothing planted"
  // rows.
  std::string plant;
  std::string undo;
  // What both name; empty for a sound layout, which both pass.
  std::string refusal;
  // A row that leaves this field out is checked under every pool. A row that narrows it is checked
  // only under the kinds it names.
  unsigned administrators = kEvery;
};

// This text deliberately stops in the middle of CREATE FUNCTION, just after "LANGUAGE plpgsql ".
// Each row then appends its own optional SET search_path clause and the body, followed by
// kAuditTrigger. The trailing space is needed so the appended text still parses.
const std::string kAudit =
    "CREATE TABLE public.ddl_log (entry text); GRANT INSERT ON public.ddl_log TO PUBLIC; "
    "CREATE FUNCTION public.audit_ddl() RETURNS event_trigger LANGUAGE plpgsql ";
// The event trigger fires at ddl_command_end, so it runs on every DDL statement of the upgrade,
// and it runs as the administrator who issued that statement.
const std::string kAuditTrigger = "CREATE EVENT TRIGGER audit_ddl ON ddl_command_end EXECUTE FUNCTION public.audit_ddl()";
// The event trigger is dropped before its function, because the trigger depends on the function
// and DROP FUNCTION would refuse while it exists.
const std::string kDropAudit = "DROP EVENT TRIGGER audit_ddl; DROP FUNCTION public.audit_ddl(); DROP TABLE public.ddl_log";
// The owner's view in place of the system table, over a function that
// leaves a statement_timeout in the session whenever the upgrade reads it.
const std::string kShortTimeout =
    "SET ROLE {owner}; ALTER TABLE qv_apiserver.quorvale_system RENAME TO system_rows; "
    "CREATE FUNCTION qv_apiserver.short_timeout() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
    "PERFORM pg_catalog.set_config('statement_timeout', '5ms', false); RETURN true; END $$; "
    "CREATE VIEW qv_apiserver.quorvale_system WITH (security_invoker) AS SELECT name, value "
    "FROM qv_apiserver.system_rows WHERE qv_apiserver.short_timeout()";
// This undoes kShortTimeout in reverse order. The view is dropped before the function it calls.
// Only then is the table renamed back, since its original name is held by the view until the view
// is gone.
const std::string kUndoShortTimeout =
    "SET ROLE {owner}; DROP VIEW qv_apiserver.quorvale_system; DROP FUNCTION qv_apiserver.short_timeout(); "
    "ALTER TABLE qv_apiserver.system_rows RENAME TO quorvale_system";

// These rows run against a schema already at the catalog's version. Refusals are matched as
// substrings, so a row need give only part of the message. The first audit row stops at "in which
// ", and the next row supplies the clause that follows it.
const Layout kInstalled[] = {
    {"nothing planted", "", "", ""},
    {"an audit pinned to public, which the owner of the database creates in",
     "ALTER DATABASE {database} OWNER TO {owner}; " + kAudit +
         "SET search_path = pg_catalog, public AS $$ BEGIN INSERT INTO ddl_log VALUES (tg_tag); END $$; " +
         kAuditTrigger,
     kDropAudit + "; ALTER DATABASE {database} OWNER TO {superuser}",
     "event trigger audit_ddl fires on the upgrade's own statements with the powers of the administrator, and its "
     "function public.audit_ddl() searches schema public (search_path = pg_catalog, public), in which "},
    {"an audit pinned to public, which PUBLIC creates in, as in a cluster upgraded from before 15",
     "GRANT CREATE ON SCHEMA public TO PUBLIC; " + kAudit +
         "SET search_path = pg_catalog, public AS $$ BEGIN INSERT INTO ddl_log VALUES (tg_tag); END $$; " +
         kAuditTrigger,
     kDropAudit + "; REVOKE CREATE ON SCHEMA public FROM PUBLIC", "in which PUBLIC can create"},
    {"an unpinned audit that writes an unqualified table",
     kAudit + "AS $$ BEGIN INSERT INTO ddl_log VALUES (tg_tag); END $$; " + kAuditTrigger, kDropAudit,
     "relation \"ddl_log\" does not exist"},
    {"an audit pinned as advised", kAudit +
                                       "SET search_path = pg_catalog, pg_temp AS $$ BEGIN INSERT INTO public.ddl_log "
                                       "VALUES (format('%s by %s', tg_tag, session_user)); END $$; " +
                                       kAuditTrigger,
     kDropAudit, ""},
    {"an RLS role that serves another deployment",
     "CREATE SCHEMA elsewhere; CREATE TABLE elsewhere.mine (n int); ALTER TABLE elsewhere.mine OWNER TO {in_project}",
     "DROP SCHEMA elsewhere CASCADE", "role {in_project} already serves another deployment"},
    {"a deferrable trigger on a relation the owner writes",
     "CREATE FUNCTION public.later() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$; "
     "CREATE CONSTRAINT TRIGGER later AFTER INSERT ON qv_apiserver.groups DEFERRABLE INITIALLY DEFERRED "
     "FOR EACH ROW EXECUTE FUNCTION public.later()",
     "DROP TRIGGER later ON qv_apiserver.groups; DROP FUNCTION public.later()",
     "trigger later on table qv_apiserver.groups is deferrable"},
    {"a relation granted to PUBLIC", "GRANT SELECT ON qv_apiserver.groups TO PUBLIC",
     "REVOKE SELECT ON qv_apiserver.groups FROM PUBLIC", "table qv_apiserver.groups grants SELECT to PUBLIC"},
    {"CREATE on the home schema for PUBLIC", "GRANT CREATE ON SCHEMA qv_apiserver TO PUBLIC",
     "REVOKE CREATE ON SCHEMA qv_apiserver FROM PUBLIC", "schema qv_apiserver grants CREATE to PUBLIC"},
    {"a view of the owner's that reads as its owner, which the upgrade grants the RLS roles",
     "SET ROLE {owner}; CREATE VIEW qv_apiserver.every_group AS SELECT * FROM qv_apiserver.groups; "
     "REVOKE ALL ON qv_apiserver.every_group FROM {in_project}, {across}",
     "DROP VIEW qv_apiserver.every_group", "view qv_apiserver.every_group would be granted by the upgrade"},
    {"an RLS role holding a grant option", "GRANT SELECT ON qv_apiserver.groups TO {in_project} WITH GRANT OPTION",
     "REVOKE GRANT OPTION FOR SELECT ON qv_apiserver.groups FROM {in_project}",
     "role {in_project} holds SELECT WITH GRANT OPTION"},
    {"a catalog view of a superuser's, which a superuser takes over",
     "ALTER VIEW qv_apiserver.projects_active OWNER TO {superuser}",
     "ALTER VIEW qv_apiserver.projects_active OWNER TO {owner}", "", kSuperuser},
    {"a catalog view of a superuser's, which no other administrator takes over",
     "ALTER VIEW qv_apiserver.projects_active OWNER TO {superuser}",
     "ALTER VIEW qv_apiserver.projects_active OWNER TO {owner}",
     "cannot take these over from the roles they belong to: {superuser}: view qv_apiserver.projects_active; run the "
     "upgrade as a superuser",
     kCreateRole | kOwner},
    {"a catalog view of an old administrator's that is a member of this one, whose GRANT would close a circle",
     "CREATE ROLE {old} IN ROLE {owner}, {admin}; ALTER VIEW qv_apiserver.projects_active OWNER TO {old}",
     "ALTER VIEW qv_apiserver.projects_active OWNER TO {owner}; DROP ROLE {old}",
     "{old}: view qv_apiserver.projects_active; run the upgrade as {old} or as a superuser", kCreateRole},
    {"a catalog table of a superuser's that a publication holds, on which the owner holds nothing",
     "ALTER TABLE qv_apiserver.users OWNER TO {superuser}; REVOKE ALL ON qv_apiserver.users FROM {in_project}, "
     "{across}; CREATE PUBLICATION parity_users FOR TABLE qv_apiserver.users",
     "DROP PUBLICATION parity_users; ALTER TABLE qv_apiserver.users OWNER TO {owner}; "
     "GRANT SELECT, INSERT, UPDATE, DELETE ON qv_apiserver.users TO {in_project}, {across}",
     "table qv_apiserver.users of {superuser} (publication of table qv_apiserver.users in publication parity_users "
     "depends on it)"},
    {"settings that the owner's code leaves while the upgrade reads the version", kShortTimeout, kUndoShortTimeout,
     ""},
};

// These rows run against a version-4 schema, which the upgrade migrates. Even "nothing planted" is
// narrowed here, to the superuser and the owner.
const Layout kVersionFour[] = {
    {"nothing planted", "", "", "", kSuperuser | kOwner},
    {"an owner without TEMPORARY, which the step to version 8 needs",
     "REVOKE TEMPORARY ON DATABASE {database} FROM PUBLIC", "GRANT TEMPORARY ON DATABASE {database} TO PUBLIC",
     "TEMPORARY on database {database}"},
    {"a materialized view of another schema over a view that the migration drops",
     "CREATE SCHEMA dba; CREATE MATERIALIZED VIEW dba.active AS SELECT count(*) FROM qv_apiserver.projects_active",
     "DROP SCHEMA dba CASCADE",
     "depend on: materialized view dba.active (on view qv_apiserver.projects_active); drop these objects before the "
     "migration and create them again after it",
     kSuperuser | kCreateRole},
    {"a foreign key of another schema to the projects' ids, which no step touches",
     "CREATE SCHEMA dba; CREATE TABLE dba.orders (ref_id text REFERENCES qv_apiserver.projects (id))",
     "DROP SCHEMA dba CASCADE", "", kSuperuser},
    {"settings that the owner's code leaves while the upgrade reads the version", kShortTimeout, kUndoShortTimeout,
     "", kSuperuser},
    {"a catalog table of a superuser's that a publication holds",
     "ALTER TABLE qv_apiserver.users OWNER TO {superuser}; CREATE PUBLICATION parity_users FOR TABLE "
     "qv_apiserver.users",
     "DROP PUBLICATION parity_users; ALTER TABLE qv_apiserver.users OWNER TO {owner}",
     "table qv_apiserver.users of {superuser} (publication of table qv_apiserver.users in publication parity_users "
     "depends on it)",
     kSuperuser | kCreateRole},
};

// Each row is planted by the fixture's own connection, then checked under each administrator pool
// the row names, then undone before the next row.
class PreflightParity : public test_support::SchemaFixture {
 protected:
  void SetUp() override {
    SchemaFixture::SetUp();
    // The markers are filled by live queries such as value("SELECT current_user"). So when the
    // base SetUp skipped or failed, they are left empty and nothing more is queried.
    if (IsSkipped() || HasFatalFailure()) return;
    // {superuser} is whatever role the fixture's own connection runs as, read from the server
    // rather than fixed here.
    markers_ = {{"{owner}", owner()},
                {"{in_project}", roles().in_project()},
                {"{across}", roles().across_projects()},
                {"{admin}", role_name("admin")},
                {"{old}", role_name("old")},
                {"{superuser}", value("SELECT current_user")},
                {"{database}", database_name()}};
  }

  // Every occurrence of each marker is replaced. The markers are applied in the map's key order,
  // which is alphabetical.
  std::string marked(std::string text) const {
    for (const auto& [marker, name] : markers_) {
      for (std::size_t at; (at = text.find(marker)) != std::string::npos;) text.replace(at, marker.size(), name);
    }
    return text;
  }

  // The administrators of each kind; the one with CREATEROLE is a member of
  // the owner, as after provisioning the deployment itself.
  std::map<Administrators, admin_pool::AdminPool> administrators() {
    // Creates a login with CREATEROLE. The next line makes it a member of the owner, so this pool
    // acts like the administrator that provisioned the deployment.
    const std::string creates_roles = administrator("admin", "CREATEROLE");
    run("GRANT " + owner() + " TO " + role_name("admin"));
    std::map<Administrators, admin_pool::AdminPool> pools;
    pools.emplace(kSuperuser, admin());
    pools.emplace(kCreateRole, admin(creates_roles));
    // The owner's own login, connecting with the password "owner pw".
    pools.emplace(kOwner, admin(conninfo_with({{"user", owner()}, {"password", "owner pw"}})));
    // The map is keyed by the enum, so its iteration order is by bit value: superuser (1), then
    // the CREATEROLE administrator (2), then the owner (4).
    return pools;
  }

  // The upgrade's outcome, in a transaction that is rolled back whatever it is.
  std::string upgrade_rolled_back(const admin_pool::AdminPool& pool) {
    std::string outcome;
    // The callback records the upgrade's outcome and then always returns a failure. That failure
    // rolls the transaction back, so the planted layout is still exactly as it was for the next
    // administrator and for the undo.
    upgrade(pool, [&](UpgradeTransaction& transaction) -> test_support::Outcome {
      outcome = outcome_text(component().upgrade(transaction).get());
      return qv_common::fail(error::invalid_system_value("rolled back"));
    });
    return outcome;
  }

  // For each row: plant it, compare preflight with the rolled-back upgrade under each named
  // administrator, then undo it. Rows share one schema, so every row must leave the schema as it
  // found it.
  void expect_agreement(const std::vector<Layout>& layouts) {
    // The pools, and the CREATEROLE member they need, are made once per table, before any layout
    // is planted.
    const std::map<Administrators, admin_pool::AdminPool> pools = administrators();
    for (const Layout& layout : layouts) {
      SCOPED_TRACE(layout.name);
      if (!layout.plant.empty()) {
        // A plant that fails stops the whole test. Otherwise the checks would run against a partly
        // planted layout, and later rows would inherit its leftovers.
        ASSERT_NO_FATAL_FAILURE(run(marked(layout.plant)));
      }
      for (const auto& [kind, pool] : pools) {
        // Skips any administrator whose bit is not set in the row's mask.
        if ((layout.administrators & kind) == 0) continue;
        SCOPED_TRACE(kind == kSuperuser ? "a superuser" : kind == kCreateRole ? "an administrator" : "the owner");
        const std::string preflight = outcome_text(component().preflight(pool).get());
        const std::string upgraded = upgrade_rolled_back(pool);
        // Only pass or fail is compared on this line. The texts of the refusals are checked below
        // against the row's expected refusal.
        EXPECT_EQ(preflight == "ok", upgraded == "ok") << "preflight: " << preflight << "\nupgrade: " << upgraded;
        // An empty refusal marks a sound layout, which the upgrade must pass. Preflight's pass
        // then follows from the agreement check just above.
        if (layout.refusal.empty()) {
          EXPECT_EQ(upgraded, "ok");
        } else {
          // Both preflight and the upgrade must name what the layout planted, after the markers in
          // the expected text are replaced.
          EXPECT_THAT(preflight, testing::HasSubstr(marked(layout.refusal)));
          EXPECT_THAT(upgraded, testing::HasSubstr(marked(layout.refusal)));
        }
      }
      // The undo runs after every administrator has been checked, and it still runs when an EXPECT
      // in the loop has failed. If the undo itself fails, the test stops, since later rows would
      // no longer start from a clean schema.
      if (!layout.undo.empty()) {
        ASSERT_NO_FATAL_FAILURE(run(marked(layout.undo)));
      }
    }
  }

 private:
  // Maps each marker, such as "{owner}", to the name it stands for in this test's database.
  std::map<std::string, std::string> markers_;
};

// Installs the current schema, then checks every kInstalled row against it in order.
TEST_F(PreflightParity, OnAnInstalledSchema) {
  ASSERT_NO_FATAL_FAILURE(install());
  expect_agreement({std::begin(kInstalled), std::end(kInstalled)});
}

// Installs a version-4 schema, so each upgrade in kVersionFour exercises the migration.
TEST_F(PreflightParity, OnAVersionFourSchema) {
  ASSERT_NO_FATAL_FAILURE(install_version_four());
  expect_agreement({std::begin(kVersionFour), std::end(kVersionFour)});
}

}  // namespace
}  // namespace components::upgrade
