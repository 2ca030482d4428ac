// What provisioning refuses before it creates anything, and what no role but
// the administrator controls while provisioning, the upgrade's lock and the
// state check run: schema_host against the test server, one process per call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema_host_fixture.h"

namespace {

using schema_host_test::Finished;
using schema_host_test::Host;
using schema_host_test::kStatementFailed;

// Adds the wording of three refusal rules to the shared fixture so that tests can compare it with
// schema_host's error messages. Most expectations append one of these texts after the
// case-specific part. If a rule's wording in schema_host changes, the text here must change with
// it, or every StartsWith match that uses it fails.
class Provisioning : public schema_host_test::SchemaHostFixture {
 protected:
  // Not static because the text names the owner through owner(). It is the tail that follows "; "
  // in each refusal of an existing home schema, whether the schema belongs to a foreign owner,
  // holds foreign objects or grants CREATE to another role.
  std::string schema_rule() const {
    return "the home schema must be new, or it and its objects must belong to, and CREATE on it be held only by, "
           "the owner " +
           owner() + ", a role that is a member of it, this administrator or a superuser";
  }
  // What an existing RLS role may not hold or belong to.
  static std::string powers_rule() {
    // The shared tail of each refusal of an RLS role that carries a forbidden attribute, or that
    // belongs to a server-file role directly or through another role. It follows the specific "has
    // ..." or "is a member of ..." part of the message.
    return "a row-level-security role must not have LOGIN, nor hold, directly or through a role it is a member of, "
           "any of SUPERUSER, BYPASSRLS, CREATEROLE, CREATEDB, REPLICATION and ADMIN OPTION, nor be a member of "
           "pg_execute_server_program, pg_read_server_files or pg_write_server_files";
  }
  // The message names whichever role is the across-projects role for that run. For an --in-project
  // case the caller passes the configured across role. For an --across case the caller passes the
  // refused role itself, since that role takes the across-projects place; see the a6, a7 and a8
  // cases below.
  static std::string memberships_rule(const std::string& across_role) {
    return "a row-level-security role must be a member of no role but, for the across-projects role " + across_role +
           ", qv_across_projects";
  }
};

// Every case must fail with exit status 1 and a JSON error whose message starts with the blamed
// field's name. The final checks find no test role and no home schema, which shows that the
// refusals came before any statement ran. The cases cover a quoting break-out, a space, a pg_
// prefix, an uppercase schema, one role named for two slots, qv_across_projects, and the reserved
// names public and none in every role slot.
TEST_F(Provisioning, NamesAreRefusedBeforeAnyStatement) {
  // option is the command-line flag, value is what is passed, and field is the JSON field name
  // that the message must start with. The field is spelled differently from the flag; for example,
  // --across blames across_projects.
  struct {
    std::string option;
    std::string value;
    std::string field;
  } cases[] = {
      {"--in-project", "x\", PUBLIC --", "in_project"},
      {"--across", "a b", "across_projects"},
      {"--owner", "pg_owner", "owner"},
      {"--schema", "Qv", "schema"},
      {"--across", roles().in_project(), "across_projects"},
      {"--owner", roles().in_project(), "owner"},
      {"--owner", roles().across_projects(), "owner"},
      {"--in-project", "qv_across_projects", "in_project"},
      {"--across", "qv_across_projects", "across_projects"},
      {"--owner", "qv_across_projects", "owner"},
      {"--owner", "public", "owner"},
      {"--owner", "none", "owner"},
      {"--in-project", "public", "in_project"},
      {"--in-project", "none", "in_project"},
      {"--across", "public", "across_projects"},
      {"--across", "none", "across_projects"},
  };
  for (const auto& test_case : cases) {
    // With sixteen cases in one loop, the trace attaches the flag and value to any failed
    // expectation.
    SCOPED_TRACE(test_case.option + " " + test_case.value);
    Finished refused = host(provision_args_with(test_case.option, test_case.value));
    EXPECT_EQ(refused.status, 1);
    // Only the prefix is compared. The wording after "field: " differs from rule to rule, and what
    // this test pins down is which field is blamed.
    EXPECT_THAT(refused.err, testing::StartsWith("{\"error\":{\"message\":\"" + test_case.field + ": "));
  }
  // An empty second argument to host is refused as an empty owner_password.
  Finished without_password = host(provision_args(conninfo()), "");
  EXPECT_EQ(without_password.err, "{\"error\":{\"message\":\"owner_password: must not be empty\"}}\n");
  // Seventeen refused runs leave test_roles at "none" and home_schemas at "0": nothing was
  // created.
  EXPECT_EQ(test_roles(), "none");
  EXPECT_EQ(home_schemas(), "0");
}

// GRANT ... TO "public" would give every login every project's rows.
TEST_F(Provisioning, TheUpgradeAndTheCheckRefuseReservedRoleNames) {
  // Provisioning first gives the upgrade and the check a deployment to act on. ASSERT stops the
  // test here, because every later expectation would otherwise fail for an unrelated reason.
  Finished provisioned = host(provision_args(conninfo()));
  ASSERT_EQ(provisioned.status, 0) << provisioned.err;
  // Each expected message is the field prefix, then a quote, the name and this tail; for example,
  // "in_project: 'public' is reserved by PostgreSQL, ...".
  const std::string reserved =
      "' is reserved by PostgreSQL, where it stands for every role or for none; name a role of its own\"}}\n";
  for (const std::string name : {"public", "none"}) {
    SCOPED_TRACE(name);
    // with_option replaces one flag of the standard upgrade arguments, so only the named role
    // differs from the provisioned layout.
    EXPECT_EQ(host(with_option(upgrade_args(conninfo()), "--in-project", name)).err,
              "{\"error\":{\"message\":\"in_project: '" + name + reserved);
    EXPECT_EQ(host(with_option(upgrade_args(conninfo()), "--across", name)).err,
              "{\"error\":{\"message\":\"across_projects: '" + name + reserved);
    // The check takes its arguments directly and refuses the reserved name with the same message
    // as the upgrade.
    EXPECT_EQ(host({"check", "--serving", conninfo(), "--schema", "qv_apiserver", "--in-project", name}).err,
              "{\"error\":{\"message\":\"in_project: '" + name + reserved);
  }
  // The regnamespace cast only resolves because provisioning made the schema. A count of 0 shows
  // that none of the refused upgrades got as far as creating a relation.
  EXPECT_EQ(value("SELECT count(*) FROM pg_class WHERE relnamespace = 'qv_apiserver'::regnamespace"), "0");
}

// A configuration that names other roles than provisioning did reaches the
// upgrade alone: it refuses what provisioning refuses before it grants the
// roles anything.
TEST_F(Provisioning, TheUpgradeRefusesTheRolesThatProvisioningRefuses) {
  // The refused roles are passed only to the upgrade; provisioning ran with the configured roles
  // and succeeded.
  Finished provisioned = host(provision_args(conninfo()));
  ASSERT_EQ(provisioned.status, 0) << provisioned.err;
  const std::string across = roles().across_projects();
  // attributes is appended to "CREATE ROLE <role>". refusal is the exact first line that the
  // upgrade's failed statement must report.
  struct {
    std::string option;
    std::string role;
    std::string attributes;
    std::string refusal;
  } cases[] = {
      {"--across", role_name("mallory"), "LOGIN PASSWORD 'known'",
       "role " + role_name("mallory") + " has LOGIN; " + powers_rule()},
      {"--in-project", role_name("creator"), "CREATEDB",
       "role " + role_name("creator") + " has CREATEDB; " + powers_rule()},
      {"--across", role_name("reader"), "IN ROLE pg_read_server_files",
       "role " + role_name("reader") + " is a member of pg_read_server_files; " + powers_rule()},
      {"--in-project", role_name("everything"), "IN ROLE pg_read_all_data",
       "role " + role_name("everything") + " is a member of pg_read_all_data; " + memberships_rule(across)},
      {"--in-project", role_name("grouped"), "IN ROLE qv_across_projects",
       "role " + role_name("grouped") + " is a member of qv_across_projects; " + memberships_rule(across)},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.role);
    // Each case creates a fresh role, so no earlier case's role is reused.
    run("CREATE ROLE " + test_case.role + " " + test_case.attributes);
    Finished refused = host(with_option(upgrade_args(conninfo()), test_case.option, test_case.role));
    EXPECT_EQ(refused.status, 1);
    // The message inside the JSON ends the refusal with a literal backslash-n. Matching it proves
    // that the refusal is the whole first line, not a prefix of a longer one.
    EXPECT_THAT(refused.err, testing::StartsWith(kStatementFailed + test_case.refusal + "\\n"));
    // (A member of pg_read_all_data has USAGE on every schema: the schema's own grants are looked at.)
    EXPECT_EQ(value("SELECT count(*) || ' relations, USAGE ' || EXISTS (SELECT FROM pg_namespace n CROSS JOIN "
                    "aclexplode(n.nspacl) a WHERE n.nspname = 'qv_apiserver' AND a.grantee = '" +
                    test_case.role + "'::regrole) FROM pg_class WHERE relnamespace = 'qv_apiserver'::regnamespace"),
              "0 relations, USAGE false");
  }
  // After five refusals, the configured roles still upgrade. The plan "Install" at version 13
  // shows that no refused run had installed anything.
  EXPECT_EQ(host(upgrade_args(conninfo())).out, "{\"ok\":true,\"plan\":\"Install\",\"version\":13}\n");
}

// The owner becomes a member of both RLS roles and the serving logins of the
// in-project role, so neither may carry, or reach by SET ROLE, powers beyond
// row-level security, nor belong to any role but, for the across-projects
// role, qv_across_projects.
TEST_F(Provisioning, ExistingRolesWithPowersOrMembershipsAreRefusedAndNothingIsCreated) {
  const std::string rule = powers_rule();
  const std::string across = roles().across_projects();
  // This is shorthand for the static memberships_rule, used in the case table.
  const auto memberships = memberships_rule;
  const std::string payroll = role_name("payroll");
  const std::string granted = role_name("granted");
  const std::string lead = role_name("lead");
  const std::string files = role_name("files");
  const std::string replicator = role_name("replicator");
  const std::string creator = role_name("creator");
  const std::string super = role_name("super");
  const std::string middle = role_name("middle");
  // These roles exist only to be reached through membership. super carries SUPERUSER. lead holds
  // ADMIN OPTION on granted. files belongs to pg_write_server_files. replicator and creator carry
  // REPLICATION and CREATEDB. Cases that join one of them must be refused for the power the chain
  // reaches.
  run("CREATE ROLE " + super + " SUPERUSER NOLOGIN; CREATE ROLE " + granted + "; CREATE ROLE " + lead + "; GRANT " +
      granted + " TO " + lead + " WITH ADMIN OPTION; CREATE ROLE " + files +
      " IN ROLE pg_write_server_files; CREATE ROLE " + replicator + " REPLICATION NOLOGIN; CREATE ROLE " + creator +
      " CREATEDB NOLOGIN");
  // Roles are cluster-wide, so qv_across_projects may already exist. The DO block treats
  // duplicate_object or unique_violation as "already there", and middle then belongs to it. A role
  // in middle reaches qv_across_projects only indirectly.
  run("DO $$ BEGIN CREATE ROLE qv_across_projects NOBYPASSRLS NOLOGIN; "
      "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$; "
      "CREATE ROLE " +
      middle + " IN ROLE qv_across_projects");
  // payroll is an ordinary role that can read a table. Belonging to it is refused by the
  // memberships rule even though it carries no attribute.
  run("CREATE TABLE public.payroll (salary int); CREATE ROLE " + payroll + "; GRANT SELECT ON public.payroll TO " +
      payroll);
  // memberships is the expected number of pg_auth_members rows that involve the role on either
  // side after the refusal. It equals what setup created; for example, a8 made IN ROLE
  // qv_across_projects and pg_monitor gives "2". So the refused run added no grant.
  struct {
    std::string option;
    std::string role;
    std::string setup;  // after CREATE ROLE <role>
    std::string refusal;
    std::string memberships;
  } cases[] = {
      {"--in-project", role_name("i1"), " SUPERUSER", "role " + role_name("i1") + " has SUPERUSER; " + rule, "0"},
      {"--across", role_name("a1"), " LOGIN BYPASSRLS", "role " + role_name("a1") + " has LOGIN, BYPASSRLS; " + rule,
       "0"},
      {"--in-project", role_name("i11"), " LOGIN PASSWORD 'known'", "role " + role_name("i11") + " has LOGIN; " + rule,
       "0"},
      {"--across", role_name("a9"), " LOGIN", "role " + role_name("a9") + " has LOGIN; " + rule, "0"},
      {"--in-project", role_name("i12"), " CREATEDB", "role " + role_name("i12") + " has CREATEDB; " + rule, "0"},
      {"--across", role_name("a10"), " NOINHERIT IN ROLE " + creator,
       "role " + role_name("a10") + " is a member of " + creator + ", which has CREATEDB; " + rule, "1"},
      {"--in-project", role_name("i2"), " CREATEROLE BYPASSRLS",
       "role " + role_name("i2") + " has BYPASSRLS, CREATEROLE; " + rule, "0"},
      {"--in-project", role_name("i3"), " REPLICATION", "role " + role_name("i3") + " has REPLICATION; " + rule, "0"},
      {"--across", role_name("a2"), " IN ROLE " + super,
       "role " + role_name("a2") + " is a member of " + super + ", which has SUPERUSER; " + rule, "1"},
      {"--in-project", role_name("i4"), " NOINHERIT IN ROLE " + replicator,
       "role " + role_name("i4") + " is a member of " + replicator + ", which has REPLICATION; " + rule, "1"},
      {"--in-project", role_name("i5"), " IN ROLE pg_execute_server_program",
       "role " + role_name("i5") + " is a member of pg_execute_server_program; " + rule, "1"},
      {"--across", role_name("a3"), " IN ROLE pg_read_server_files",
       "role " + role_name("a3") + " is a member of pg_read_server_files; " + rule, "1"},
      {"--across", role_name("a4"), " IN ROLE " + files,
       "role " + role_name("a4") + " is a member of pg_write_server_files; " + rule, "1"},
      {"--in-project", role_name("i6"), "; GRANT " + granted + " TO " + role_name("i6") + " WITH ADMIN OPTION",
       "role " + role_name("i6") + " has ADMIN OPTION on " + granted + "; " + rule, "1"},
      {"--across", role_name("a5"), " IN ROLE " + lead,
       "role " + role_name("a5") + " is a member of " + lead + ", which has ADMIN OPTION on " + granted + "; " + rule,
       "1"},
      {"--in-project", role_name("i7"),
       " NOINHERIT; CREATE ROLE " + across + "; GRANT " + across + " TO " + role_name("i7"),
       "role " + role_name("i7") + " is a member of " + across + "; " + memberships(across), "1"},
      {"--in-project", role_name("i8"), " NOINHERIT IN ROLE " + middle,
       "role " + role_name("i8") + " is a member of " + middle + "; " + memberships(across), "1"},
      {"--in-project", role_name("i9"), " IN ROLE qv_across_projects",
       "role " + role_name("i9") + " is a member of qv_across_projects; " + memberships(across), "1"},
      {"--in-project", role_name("i10"), " IN ROLE pg_read_all_data",
       "role " + role_name("i10") + " is a member of pg_read_all_data; " + memberships(across), "1"},
      {"--across", role_name("a6"), " IN ROLE pg_write_all_data",
       "role " + role_name("a6") + " is a member of pg_write_all_data; " + memberships(role_name("a6")), "1"},
      {"--across", role_name("a7"), " IN ROLE " + payroll,
       "role " + role_name("a7") + " is a member of " + payroll + "; " + memberships(role_name("a7")), "1"},
      {"--across", role_name("a8"), " IN ROLE qv_across_projects, pg_monitor",
       "role " + role_name("a8") + " is a member of pg_monitor; " + memberships(role_name("a8")), "2"},
  };
  // Some refusals trace a chain. a4 belongs to files, and files belongs to pg_write_server_files,
  // so a4 is reported as a member of pg_write_server_files itself. The NOINHERIT cases (a10, i4,
  // i7, i8) are refused just like inheriting ones. Attributes are listed in a fixed order, not as
  // written: " CREATEROLE BYPASSRLS" gives "BYPASSRLS, CREATEROLE", and " LOGIN BYPASSRLS" gives
  // "LOGIN, BYPASSRLS".
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.refusal);
    // setup either extends the CREATE ROLE clause or starts a new statement with "; ", as the i6
    // and i7 cases do.
    run("CREATE ROLE " + test_case.role + test_case.setup);
    const std::string before = test_roles();
    Finished refused = host(provision_args_with(test_case.option, test_case.role));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, testing::StartsWith(kStatementFailed + test_case.refusal + "\\n"));
    // The role list is unchanged, so the refused provisioning created neither the owner nor any
    // other role.
    EXPECT_EQ(test_roles(), before);
    EXPECT_EQ(home_schemas(), "0");
    // The ::regrole cast requires the role to still exist; the refusal dropped nothing.
    EXPECT_EQ(value("SELECT count(*) FROM pg_auth_members WHERE '" + test_case.role + "'::regrole IN (member, roleid)"),
              test_case.memberships);
  }
  // Roles that provisioning created itself pass: a sound provisioning runs, and runs again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Finished provisioned = host(provision_args(conninfo()));
    EXPECT_EQ(provisioned.status, 0) << provisioned.err;
  }
  // After provisioning, the owner is a member of the across-projects role.
  EXPECT_EQ(value("SELECT pg_has_role('" + owner() + "', '" + across + "', 'MEMBER')"), "t");
}

// CREATE SCHEMA IF NOT EXISTS would adopt the schema, and its owner could
// later drop or replace any table of it.
TEST_F(Provisioning, AHomeSchemaOfAnotherRoleIsRefused) {
  const std::string other = role_name("other");
  run("CREATE ROLE " + other + "; CREATE SCHEMA qv_apiserver AUTHORIZATION " + other);
  // The rule text carries the "; " before it and the escaped newline after it, so each expectation
  // only prepends the specific refusal.
  const std::string rule = "; " + schema_rule() + "\\n";
  Finished foreign = host(provision_args(conninfo()));
  EXPECT_EQ(foreign.status, 1);
  EXPECT_THAT(foreign.err, testing::StartsWith(kStatementFailed + "schema qv_apiserver already exists and belongs to " +
                                               other + rule));
  // The public schema is refused too, because its owner as reported is pg_database_owner.
  Finished in_public = host(provision_args_with("--schema", "public"));
  EXPECT_EQ(in_public.status, 1);
  EXPECT_THAT(
      in_public.err,
      testing::StartsWith(kStatementFailed + "schema public already exists and belongs to pg_database_owner" + rule));
  // Only the foreign role exists: neither refused run created the owner.
  EXPECT_EQ(test_roles(), other);
  EXPECT_EQ(value("SELECT nspowner::regrole::text FROM pg_namespace WHERE nspname = 'qv_apiserver'"), other);

  // A schema that the administrator, or a superuser, prepared is taken.
  run("DROP SCHEMA qv_apiserver");
  // administrator returns a connection string, which is used both to connect and as schema_host's
  // target.
  const std::string admin = administrator("admin", "CREATEROLE");
  {
    // The inner block closes this session before schema_host runs.
    connection::Connection as_admin = connection::connect(admin).value();
    ASSERT_TRUE(as_admin.execute_script("CREATE SCHEMA qv_apiserver"));
  }
  // A schema that the administrator itself created is accepted.
  Finished prepared = host(provision_args(admin));
  EXPECT_EQ(prepared.status, 0) << prepared.err;
  // The schema is recreated by the test's own session; the next variable's name shows that this
  // session is a superuser's. That schema is accepted as well.
  run("DROP SCHEMA qv_apiserver; CREATE SCHEMA qv_apiserver");
  Finished by_superuser = host(provision_args(admin));
  EXPECT_EQ(by_superuser.status, 0) << by_superuser.err;
}

// A schema that a superuser prepared is adopted with what is in it: a role
// that owns its objects, or may create them, could leave tables that the
// upgrade takes as its own, or read what the application writes.
TEST_F(Provisioning, ObjectsAndCreateOfAnotherRoleInAPreparedSchemaAreRefused) {
  const std::string developer = role_name("developer");
  run("CREATE ROLE " + developer);
  // The prefix grants USAGE and CREATE and then switches to developer, so whatever the setup
  // creates belongs to developer.
  const std::string as_developer =
      "GRANT USAGE, CREATE ON SCHEMA qv_apiserver TO " + developer + "; SET ROLE " + developer + "; ";
  struct {
    std::string setup;
    std::string refusal;
  } cases[] = {
      {as_developer + "CREATE TABLE qv_apiserver.quorvale_system (name text, value text); "
                      "INSERT INTO qv_apiserver.quorvale_system VALUES ('db_version', '13'); "
                      "CREATE TABLE qv_apiserver.groups (id text); RESET ROLE",
       "holds table qv_apiserver.groups, which belongs to " + developer},
      {as_developer + "CREATE FUNCTION qv_apiserver.planted() RETURNS int LANGUAGE sql AS 'SELECT 1'; RESET ROLE; " +
           "REVOKE CREATE ON SCHEMA qv_apiserver FROM " + developer,
       "holds function qv_apiserver.planted(), which belongs to " + developer},
      {"GRANT CREATE ON SCHEMA qv_apiserver TO " + developer, "grants CREATE to " + developer},
      {"GRANT CREATE ON SCHEMA qv_apiserver TO PUBLIC", "grants CREATE to PUBLIC"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.refusal);
    // Dropping with CASCADE and recreating the schema gives each case a clean schema, so leftovers
    // from an earlier case cannot cause its refusal.
    run("DROP SCHEMA IF EXISTS qv_apiserver CASCADE; CREATE SCHEMA qv_apiserver; " + test_case.setup);
    const std::string schema_owner = "SELECT nspowner::regrole::text FROM pg_namespace WHERE nspname = 'qv_apiserver'";
    const std::string before = value(schema_owner);
    Finished refused = host(provision_args(conninfo()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, testing::StartsWith(kStatementFailed + "schema qv_apiserver " + test_case.refusal + "; " +
                                                 schema_rule() + "\\n"));
    EXPECT_EQ(test_roles(), developer);
    // The refused run did not take over the schema; its owner is what setup left.
    EXPECT_EQ(value(schema_owner), before);
  }
}

// Every session of a role searches the schema of its name first ("$user"):
// a home schema named after a role hands that role's sessions, a
// superuser's among them, the owner's functions.
TEST_F(Provisioning, AHomeSchemaNamedAfterAnotherRoleIsRefusedBeforeAnythingIsCreated) {
  const std::string named = role_name("named");
  run("CREATE ROLE " + named);
  // current_user is the test's superuser, so a schema with that name would be searched first by
  // superuser sessions.
  const std::string superuser = value("SELECT current_user");
  for (const std::string& schema : {named, superuser}) {
    SCOPED_TRACE(schema);
    Finished refused = host(provision_args_with("--schema", schema));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(
        refused.err,
        testing::StartsWith(kStatementFailed + "schema " + schema + " has the name of the existing role " + schema +
                            ", whose sessions search the schema of their own name first; the home schema "
                            "may share its name only with the owner " +
                            owner() + " or a row-level-security role (" + roles().in_project() + " or " +
                            roles().across_projects() + ")\\n"));
    EXPECT_EQ(test_roles(), named);
    // Neither refused name was created as a schema.
    EXPECT_EQ(value("SELECT count(*) FROM pg_namespace WHERE nspname = '" + schema + "'"), "0");
  }
  const std::string own_schema = "; name a schema of its own\"}}\n";
  // information_schema and qv_across_projects are refused while the input is read. That refusal
  // takes the plain JSON form, without the failed-statement prefix.
  EXPECT_EQ(host(provision_args_with("--schema", "information_schema")).err,
            "{\"error\":{\"message\":\"schema: 'information_schema' belongs to PostgreSQL" + own_schema);
  EXPECT_EQ(host(provision_args_with("--schema", "qv_across_projects")).err,
            "{\"error\":{\"message\":\"schema: 'qv_across_projects' is the name of the cross-project group role, "
            "whose sessions would search this schema first" +
                own_schema);
  // The role list is still only named: none of these refusals created the owner.
  EXPECT_EQ(test_roles(), named);
  // The deployment's own roles search the home schema anyway: a schema named
  // after its owner provisions, and provisions again once the owner exists.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // In the first round the owner role does not exist yet. In the second it does, and the name
    // clash with it must be allowed.
    Finished provisioned = host(provision_args_with("--schema", owner()));
    EXPECT_EQ(provisioned.status, 0) << provisioned.err;
  }
}

// A role that holds USAGE on the home schema, or that default privileges
// grant the tables the upgrade creates, reads and rewrites every project.
TEST_F(Provisioning, APreparedHomeSchemaThatReachesARoleOutsideTheDeploymentIsRefused) {
  const std::string outsider = role_name("outsider");
  const std::string unrelated = role_name("unrelated");
  const std::string superuser = value("SELECT current_user");
  const std::string in_project = roles().in_project();
  const std::string across = roles().across_projects();
  // The owner, both RLS roles and the schema exist beforehand, so provisioning adopts them, and
  // the schema's ACL and default privileges are looked at.
  run("CREATE ROLE " + outsider + "; CREATE ROLE " + unrelated + "; CREATE ROLE " + owner() +
      " LOGIN; CREATE SCHEMA qv_apiserver; CREATE ROLE " + in_project + "; CREATE ROLE " + across);
  const std::string rule =
      "; nothing of the home schema may reach a role outside the deployment: USAGE on it, and the default privileges "
      "on tables, sequences and schemas in it or of the owner " +
      owner() +
      " and this administrator, may go only to the owner, a role that is a member of it, this administrator, a "
      "superuser and the row-level-security roles " +
      in_project + " and " + across +
      ", and to these two only as SELECT, INSERT, UPDATE and DELETE on tables and USAGE, SELECT and UPDATE on "
      "sequences\\n";
  const std::string defaults = "ALTER DEFAULT PRIVILEGES ";
  // grant is run before a case and revoke after it, so each case starts from the same state.
  struct {
    std::string grant;
    std::string revoke;
    std::string refusal;
  } cases[] = {
      {"GRANT USAGE ON SCHEMA qv_apiserver TO " + outsider, "REVOKE USAGE ON SCHEMA qv_apiserver FROM " + outsider,
       "grants USAGE to " + outsider},
      {"GRANT USAGE ON SCHEMA qv_apiserver TO PUBLIC", "REVOKE USAGE ON SCHEMA qv_apiserver FROM PUBLIC",
       "grants USAGE to PUBLIC"},
      {defaults + "IN SCHEMA qv_apiserver GRANT SELECT ON TABLES TO " + outsider,
       defaults + "IN SCHEMA qv_apiserver REVOKE SELECT ON TABLES FROM " + outsider,
       ": the default privileges of " + superuser + " in it grant SELECT on new tables to " + outsider},
      {defaults + "FOR ROLE " + unrelated + " IN SCHEMA qv_apiserver GRANT UPDATE, SELECT ON SEQUENCES TO PUBLIC",
       defaults + "FOR ROLE " + unrelated + " IN SCHEMA qv_apiserver REVOKE UPDATE, SELECT ON SEQUENCES FROM PUBLIC",
       ": the default privileges of " + unrelated + " in it grant SELECT, UPDATE on new sequences to PUBLIC"},
      {defaults + "GRANT SELECT ON TABLES TO " + outsider, defaults + "REVOKE SELECT ON TABLES FROM " + outsider,
       ": the default privileges of " + superuser + " in the whole database grant SELECT on new tables to " + outsider},
      {defaults + "FOR ROLE " + owner() + " GRANT INSERT ON TABLES TO PUBLIC",
       defaults + "FOR ROLE " + owner() + " REVOKE INSERT ON TABLES FROM PUBLIC",
       ": the default privileges of " + owner() + " in the whole database grant INSERT on new tables to PUBLIC"},
      {defaults + "FOR ROLE " + owner() + " GRANT USAGE ON SCHEMAS TO " + outsider,
       defaults + "FOR ROLE " + owner() + " REVOKE USAGE ON SCHEMAS FROM " + outsider,
       ": the default privileges of " + owner() + " in the whole database grant USAGE on new schemas to " + outsider},
      // TRUNCATE passes row-level security by, and a trigger runs its
      // function as whoever writes next: the RLS roles only read and write rows.
      {defaults + "IN SCHEMA qv_apiserver GRANT TRUNCATE, TRIGGER, SELECT ON TABLES TO " + in_project,
       defaults + "IN SCHEMA qv_apiserver REVOKE TRUNCATE, TRIGGER, SELECT ON TABLES FROM " + in_project,
       ": the default privileges of " + superuser + " in it grant TRIGGER, TRUNCATE on new tables to " + in_project},
      {defaults + "FOR ROLE " + owner() + " IN SCHEMA qv_apiserver GRANT REFERENCES, INSERT ON TABLES TO " + across,
       defaults + "FOR ROLE " + owner() + " IN SCHEMA qv_apiserver REVOKE REFERENCES, INSERT ON TABLES FROM " + across,
       ": the default privileges of " + owner() + " in it grant REFERENCES on new tables to " + across},
  };
  const std::string before = test_roles();
  // Only what lies beyond the RLS roles' allowance is named. "TRUNCATE, TRIGGER, SELECT" to the
  // in-project role is reported as "TRIGGER, TRUNCATE". "REFERENCES, INSERT" to the across role is
  // reported as "REFERENCES". Names are listed in a fixed order: "UPDATE, SELECT" on sequences is
  // reported as "SELECT, UPDATE".
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.grant);
    run(test_case.grant);
    Finished refused = host(provision_args(conninfo()));
    EXPECT_EQ(refused.status, 1);
    // A refusal about default privileges begins with ":" and joins the schema name directly. Any
    // other refusal needs a space, as in "schema qv_apiserver grants USAGE to PUBLIC".
    EXPECT_THAT(refused.err,
                testing::StartsWith(kStatementFailed + "schema qv_apiserver" +
                                    (test_case.refusal.starts_with(":") ? "" : " ") + test_case.refusal + rule));
    // Refused runs created no role.
    EXPECT_EQ(test_roles(), before);
    run(test_case.revoke);
  }
  // Default privileges of a role that creates none of the tables, and on
  // what the upgrade does not create, are no such route.
  // Reading and writing rows, and using sequences, are what the RLS roles
  // are for.
  run(defaults + "FOR ROLE " + unrelated + " GRANT SELECT ON TABLES TO " + outsider + "; " + defaults +
      "IN SCHEMA qv_apiserver GRANT EXECUTE ON FUNCTIONS TO " + outsider + "; " + defaults +
      "IN SCHEMA qv_apiserver GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO " + in_project + "; " + defaults +
      "IN SCHEMA qv_apiserver GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO " + across);
  // Provision, upgrade and provision again must all pass with those defaults present. The first
  // argument names the subcommand in a failure message.
  for (const auto& arguments : {provision_args(conninfo()), upgrade_args(conninfo()), provision_args(conninfo())}) {
    Finished done = host(arguments);
    EXPECT_EQ(done.status, 0) << arguments.front() << ": " << done.err;
  }
}

// What an RLS role holds WITH GRANT OPTION in a prepared schema, every
// serving login could grant on to any role; a relation it owns, every
// serving login owns.
TEST_F(Provisioning, GrantOptionsAndRelationsOfTheRowLevelSecurityRolesInAPreparedSchemaAreRefused) {
  const std::string in_project = roles().in_project();
  const std::string across = roles().across_projects();
  const std::string superuser = value("SELECT current_user");
  // The schema and the notes table, both created by the superuser, give grant options a schema, a
  // table and a column to sit on.
  run("CREATE ROLE " + owner() + " LOGIN; CREATE ROLE " + in_project + "; CREATE ROLE " + across +
      "; CREATE SCHEMA qv_apiserver; CREATE TABLE qv_apiserver.notes (id text, body text)");
  const std::string grant_option_rule =
      "; a row-level-security role may hold no privilege WITH GRANT OPTION, which each of its members could grant on "
      "to any role\\n";
  const std::string defaults = "ALTER DEFAULT PRIVILEGES IN SCHEMA qv_apiserver ";
  struct {
    std::string grant;
    std::string revoke;
    std::string refusal;
  } cases[] = {
      {"GRANT USAGE ON SCHEMA qv_apiserver TO " + in_project + " WITH GRANT OPTION",
       "REVOKE GRANT OPTION FOR USAGE ON SCHEMA qv_apiserver FROM " + in_project,
       "role " + in_project + " holds USAGE WITH GRANT OPTION on schema qv_apiserver" + grant_option_rule},
      {"GRANT SELECT, INSERT ON qv_apiserver.notes TO " + in_project + " WITH GRANT OPTION",
       "REVOKE GRANT OPTION FOR SELECT, INSERT ON qv_apiserver.notes FROM " + in_project,
       "role " + in_project + " holds INSERT, SELECT WITH GRANT OPTION on table qv_apiserver.notes" +
           grant_option_rule},
      {"GRANT UPDATE (body) ON qv_apiserver.notes TO " + across + " WITH GRANT OPTION",
       "REVOKE GRANT OPTION FOR UPDATE (body) ON qv_apiserver.notes FROM " + across,
       "role " + across + " holds UPDATE WITH GRANT OPTION on column body of table qv_apiserver.notes" +
           grant_option_rule},
      {defaults + "GRANT SELECT ON TABLES TO " + across + " WITH GRANT OPTION",
       defaults + "REVOKE GRANT OPTION FOR SELECT ON TABLES FROM " + across,
       "role " + across + " holds SELECT WITH GRANT OPTION on default privileges on new relations belonging to role " +
           superuser + " in schema qv_apiserver" + grant_option_rule},
      {"ALTER TABLE qv_apiserver.notes OWNER TO " + in_project, "ALTER TABLE qv_apiserver.notes OWNER TO " + superuser,
       "schema qv_apiserver holds table qv_apiserver.notes, which belongs to " + in_project + "; " + schema_rule() +
           "\\n"},
  };
  const std::string before = test_roles();
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.grant);
    run(test_case.grant);
    Finished refused = host(provision_args(conninfo()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, testing::StartsWith(kStatementFailed + test_case.refusal));
    EXPECT_EQ(test_roles(), before);
    // The revoke removes only the grant option, or returns the table to the superuser, so the next
    // case starts clean.
    run(test_case.revoke);
  }
  // The same privileges without the grant option are the RLS roles' to hold.
  run("GRANT USAGE ON SCHEMA qv_apiserver TO " + in_project + "; GRANT SELECT, INSERT ON qv_apiserver.notes TO " +
      in_project + "; GRANT UPDATE (body) ON qv_apiserver.notes TO " + across + "; " + defaults +
      "GRANT SELECT ON TABLES TO " + across);
  for (const auto& arguments : {provision_args(conninfo()), upgrade_args(conninfo()), provision_args(conninfo())}) {
    Finished done = host(arguments);
    EXPECT_EQ(done.status, 0) << arguments.front() << ": " << done.err;
  }
}

// CREATE on the database lets every serving login create a schema named
// after the superuser, which that superuser's sessions then search first;
// CONNECT and TEMPORARY give nothing of another role.
TEST_F(Provisioning, AnAdoptedRoleWithAPrivilegeOnThisDatabaseBeyondConnectAndTemporaryIsRefused) {
  const std::string database = database_name();
  // ALL includes CREATE, so both forms must be refused. The role name's suffix gives each
  // iteration its own role.
  for (const std::string privileges : {"CREATE", "ALL"}) {
    SCOPED_TRACE(privileges);
    const std::string adopted = role_name("adopted_" + std::string(privileges == "ALL" ? "all" : "create"));
    run("CREATE ROLE " + adopted + "; GRANT " + privileges + " ON DATABASE " + database + " TO " + adopted);
    const std::string before = test_roles();
    Finished refused = host(provision_args_with("--in-project", adopted));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, testing::StartsWith(kStatementFailed + "role " + adopted +
                                                 " already serves another deployment: it holds a privilege on "
                                                 "database " +
                                                 database + "; "));
    // Neither the test roles nor the home schema count changed.
    EXPECT_EQ(test_roles(), before);
    EXPECT_EQ(home_schemas(), "0");
  }
  // CONNECT and TEMPORARY on the database do not stop the in-project role from being adopted.
  run("CREATE ROLE " + roles().in_project() + "; GRANT CONNECT, TEMPORARY ON DATABASE " + database + " TO " +
      roles().in_project());
  EXPECT_EQ(host(provision_args(conninfo())).out, "{\"ok\":true}\n");
  // The upgrade then installs at version 13.
  EXPECT_EQ(host(upgrade_args(conninfo())).out, "{\"ok\":true,\"plan\":\"Install\",\"version\":13}\n");
}

// The layout that a non-superuser administrator prepared, provisioned and
// upgraded is taken again, by that administrator and by a second one that
// the owner is granted to: the first owns the schema and its tables, and is
// a member of the owner.
TEST_F(Provisioning, AnAdministratorsLayoutIsProvisionedAgainByItAndByASecondOne) {
  const std::string first = administrator("first", "CREATEROLE");
  {
    connection::Connection as_first = connection::connect(first).value();
    // The first administrator, not the superuser, owns the schema from the start.
    ASSERT_TRUE(as_first.execute_script("CREATE SCHEMA qv_apiserver"));
  }
  for (const auto& arguments : {provision_args(first), upgrade_args(first), provision_args(first)}) {
    Finished done = host(arguments);
    // ASSERT ends the test at the first failed step, since the second administrator's run depends
    // on the layout being complete.
    ASSERT_EQ(done.status, 0) << arguments.front() << ": " << done.err;
  }
  // A privilege on this database itself is no use by another deployment.
  run("GRANT CONNECT, TEMPORARY ON DATABASE " + database_name() + " TO " + roles().in_project());
  const std::string second = administrator("second", "CREATEROLE");
  // Being granted the owner role is what lets the second administrator take over the layout.
  run("GRANT " + owner() + " TO " + role_name("second"));
  Finished again = host(provision_args(second));
  EXPECT_EQ(again.status, 0) << again.err;
  const std::string login = serving_login();
  // The check, run with a serving login, accepts the resulting layout.
  EXPECT_EQ(host({"check", "--serving", login, "--schema", "qv_apiserver", "--in-project", roles().in_project()}).out,
            "{\"ok\":true}\n");
}

// A membership of qv_across_projects that a provisioning running beside this
// one grants the in-project role after this one's first look is still
// refused before this one commits.
TEST_F(Provisioning, AMembershipGrantedWhileProvisioningRunsIsRefusedBeforeItCommits) {
  const std::string in_project = roles().in_project();
  // Both roles are created first, so that provisioning's early refusals look at them and pass.
  run("DO $$ BEGIN CREATE ROLE qv_across_projects NOBYPASSRLS NOLOGIN; "
      "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$; CREATE ROLE " +
      in_project);
  // The owner created in a transaction still open holds the provisioning at
  // its own CREATE ROLE, after the refusals have looked.
  connection::Connection holder = session();
  // The transaction stays open. Its uncommitted CREATE ROLE of the owner blocks provisioning's own
  // CREATE ROLE of the same name.
  ASSERT_TRUE(holder.execute_script("BEGIN; CREATE ROLE " + owner()));
  // Unlike host, Host leaves schema_host running; wait() later collects its result.
  Host provisioning(provision_args(conninfo()), "owner pw");
  // The test only continues once the provisioning is blocked, so the grant that follows comes
  // after its early checks.
  ASSERT_TRUE(upgrade_waits()) << "the provisioning never reached the owner role";
  run("GRANT qv_across_projects TO " + in_project);
  // The rollback frees the owner's name; the provisioning continues and reaches its later check.
  ASSERT_TRUE(holder.execute_script("ROLLBACK"));
  Finished refused = provisioning.wait();
  EXPECT_EQ(refused.status, 1);
  // This refusal comes from the check made before commit, and its wording differs from
  // memberships_rule.
  EXPECT_THAT(refused.err, testing::StartsWith(kStatementFailed + "role " + in_project +
                                               " is a member of qv_across_projects; the in-project role must be a "
                                               "member neither of the across-projects role " +
                                               roles().across_projects() +
                                               " nor of qv_across_projects, which see every project\\n"));
  // Only the in-project role remains: neither the rolled-back owner nor the refused run's owner
  // exists.
  EXPECT_EQ(test_roles(), in_project);
  EXPECT_EQ(home_schemas(), "0");
}

// The administrator's sessions search the home schema, where the owner may
// create functions. None of them may run in place of pg_catalog's: as the
// administrator they could take its powers, and in the check they could
// hide a role layout that sees every project.
TEST_F(Provisioning, FunctionsPlantedInTheHomeSchemaAreNeverCalled) {
  Finished provisioned = host(provision_args(conninfo()));
  ASSERT_EQ(provisioned.status, 0) << provisioned.err;
  {
    // The owner logs in with the password "owner pw" and plants the functions below.
    connection::Connection as_owner =
        connection::connect(conninfo_with({{"user", owner()}, {"password", "owner pw"}})).value();
    const std::string record = "INSERT INTO qv_apiserver.planted_calls VALUES (";
    // Each planted function has a pg_catalog function's name and records its own name and
    // current_user on every call. The pg_has_role copies answer false, and the four-argument
    // format copy answers NULL. The other copies forward to pg_catalog, so a call to them leaves a
    // record without changing any result. The in-project role can insert, so a call made under
    // that role is still recorded.
    auto planted = as_owner.execute_script(
        "CREATE TABLE qv_apiserver.planted_calls (function text, caller name); "
        "GRANT USAGE ON SCHEMA qv_apiserver TO " +
        roles().in_project() + "; GRANT INSERT ON qv_apiserver.planted_calls TO " + roles().in_project() + "; " +
        "CREATE FUNCTION qv_apiserver.pg_has_role(text, oid, text) RETURNS boolean LANGUAGE sql AS $$ " + record +
        "'pg_has_role(text, oid, text)', current_user); SELECT false $$; " +
        "CREATE FUNCTION qv_apiserver.pg_has_role(text, text, text) RETURNS boolean LANGUAGE sql AS $$ " + record +
        "'pg_has_role(text, text, text)', current_user); SELECT false $$; " +
        "CREATE FUNCTION qv_apiserver.format(text, text, text) RETURNS text LANGUAGE sql AS $$ " + record +
        "'format(text, text, text)', current_user); SELECT pg_catalog.format($1, $2, $3) $$; " +
        "CREATE FUNCTION qv_apiserver.format(text, text, text, text) RETURNS text LANGUAGE sql AS $$ " + record +
        "'format(text, text, text, text)', current_user); SELECT NULL::text $$; " +
        "CREATE FUNCTION qv_apiserver.hashtextextended(text, integer) RETURNS bigint LANGUAGE sql AS $$ " + record +
        "'hashtextextended(text, integer)', current_user); SELECT pg_catalog.hashtextextended($1, $2) $$");
    ASSERT_TRUE(planted) << connection::describe(planted.error());
  }
  // The calls recorded since the last look, which forgets them.
  const std::string calls =
      "WITH taken AS (DELETE FROM qv_apiserver.planted_calls RETURNING *) "
      "SELECT coalesce(string_agg(function || ' by ' || caller, ', '), 'none') FROM taken";

  // A planted pg_has_role that answers false would hide a role with BYPASSRLS.
  run("ALTER ROLE " + roles().in_project() + " BYPASSRLS");
  Finished refused = host(provision_args(conninfo()));
  // BYPASSRLS is still found, so the planted pg_has_role did not answer.
  EXPECT_THAT(refused.err, testing::StartsWith(kStatementFailed + "role " + roles().in_project() + " has BYPASSRLS"));
  run("ALTER ROLE " + roles().in_project() + " NOBYPASSRLS");

  Finished again = host(provision_args(conninfo()));
  EXPECT_EQ(again.status, 0) << again.err;
  // Neither provisioning nor the upgrade called any planted function.
  EXPECT_EQ(value(calls), "none");
  Finished upgraded = host(upgrade_args(conninfo()));
  EXPECT_EQ(upgraded.status, 0) << upgraded.err;
  EXPECT_EQ(value(calls), "none");

  // The check sees the in-project role's membership of qv_across_projects.
  const std::string login = serving_login();
  const std::vector<std::string> check = {"check",        "--serving",         login, "--schema", "qv_apiserver",
                                          "--in-project", roles().in_project()};
  // The check passes on the sound layout, then reports code 5050 once the membership is granted.
  EXPECT_EQ(host(check).out, "{\"ok\":true}\n");
  run("GRANT qv_across_projects TO " + roles().in_project());
  EXPECT_EQ(host(check).err,
            "{\"error\":{\"code\":5050,\"message\":\"The in-project role is a member of 'qv_across_projects'\"}}\n");
  // The check also called none of the planted functions.
  EXPECT_EQ(value(calls), "none");
  run("REVOKE qv_across_projects FROM " + roles().in_project());

  // A planted format that answers NULL would hide a relation that the upgrade must refuse.
  run("GRANT SELECT ON qv_apiserver.planted_calls TO PUBLIC");
  // The upgrade still names the table that grants SELECT to PUBLIC, so the planted format did not
  // hide it.
  Finished leaking = host(upgrade_args(conninfo()));
  EXPECT_THAT(leaking.err,
              testing::StartsWith(kStatementFailed + "table qv_apiserver.planted_calls grants SELECT to PUBLIC"));
  // No planted function was called at any step.
  EXPECT_EQ(value(calls), "none");
}

}  // namespace
