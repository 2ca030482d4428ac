/*
 * Test helpers over a per-test database. SetUp fills the home schema and the row-level-security
 * role pair, which every other helper reads through home() and roles(), so no helper may run
 * before SetUp has done so. The helpers build on each other: install runs provision and then
 * upgrade, install_version_four runs provision and then a script as the owner, and run, value and
 * run_as_owner each open a fresh superuser session with search_path set to the home schema.
 * Failures are reported through gtest, either as fatal ASSERTs that end the helper they occur in,
 * or as ADD_FAILURE or EXPECT calls that record the failure and go on.
 */
#include "test_support/schema_fixture.h"

#include "connection/transaction.h"
#include "schema/archive/v4/baseline.h"

namespace test_support {

std::string outcome_text(const Outcome& outcome) {
  if (outcome) return "ok";
  return std::to_string(outcome.error().numeric_code()) + " " + error::message(outcome.error());
}

void SchemaFixture::SetUp() {
  DatabaseFixture::SetUp();
  // When the base setup skips or fails, home_ and roles_ stay empty, and home() and roles() would
  // dereference empty optionals.
  if (IsSkipped() || HasFatalFailure()) return;
  home_ = config::schema::Schema::parse("qv_apiserver").value();
  roles_ = components::admin_pool::RlsRoles::parse(role_name("in_project"), role_name("across")).value();
}

components::admin_pool::AdminPool SchemaFixture::admin(const std::string& login) const {
  // An empty login means the superuser's conninfo of the base fixture.
  auto opened = components::admin_pool::AdminPool::open(login.empty() ? conninfo() : login, home(), roles());
  if (!opened) ADD_FAILURE() << opened.error();
  return std::move(opened).value();
}

components::provision::ProvisionRequest SchemaFixture::request(std::string password) const {
  return components::provision::ProvisionRequest::make(home(), owner(), std::move(password), roles()).value();
}

void SchemaFixture::provision() {
  auto pool = admin();
  auto provisioned = component().provision(pool, request()).get();
  ASSERT_TRUE(provisioned) << outcome_text(provisioned);
}

UpgradeRun SchemaFixture::upgrade(const components::admin_pool::AdminPool& admin,
                                  const std::function<Outcome(components::upgrade::UpgradeTransaction&)>& body,
                                  const std::function<void(connection::Connection&)>& inspect) {
  // The lease is held for the whole call, so the transaction, body, inspect and commit all run on
  // the one session that began the transaction.
  auto lease = admin.pool().acquire();
  if (!lease) return {qv_common::fail(error::write_failed(lease.error())), std::nullopt};
  auto transaction = connection::Transaction::begin(**lease);
  if (!transaction) return {qv_common::fail(error::write_failed(transaction.error())), std::nullopt};
  // A failure to open has no DbError of its own, so it is recorded as a test failure and wrapped
  // as an Io write_failed error with no plan.
  auto upgrade = components::upgrade::UpgradeTransaction::open(**lease, admin);
  if (!upgrade) {
    ADD_FAILURE() << upgrade.error();
    return {qv_common::fail(error::write_failed(connection::client_error(connection::ErrorKind::Io, upgrade.error()))),
            std::nullopt};
  }
  // The plan is read after the body has run, so it holds what the body recorded; inspect then runs
  // before the commit and sees the transaction's uncommitted changes.
  UpgradeRun run{body ? body(*upgrade) : component().upgrade(*upgrade).get(), upgrade->plan()};
  if (inspect) inspect(**lease);
  if (run.outcome) {
    auto committed = transaction->commit();
    if (!committed) run.outcome = qv_common::fail(error::write_failed(committed.error()));
  }
  return run;
}

void SchemaFixture::install() {
  // ASSERT_NO_FATAL_FAILURE stops install when provision failed, so no upgrade runs on a partly
  // provisioned schema.
  ASSERT_NO_FATAL_FAILURE(provision());
  UpgradeRun run = upgrade(admin());
  ASSERT_TRUE(run.outcome) << outcome_text(run.outcome);
}

void SchemaFixture::install_version_four(const std::string& installer) {
  ASSERT_NO_FATAL_FAILURE(provision());
  // SET LOCAL ROLE inside the transaction creates every object as the installer, so the installer
  // owns them, and the role reverts at COMMIT; each archived text is terminated with ";\n".
  std::string script = "BEGIN; SET LOCAL ROLE " + (installer.empty() ? owner() : installer) + ";\n";
  for (const std::string& text : schema::archive::v4::v4_install_texts()) script += text + ";\n";
  ASSERT_NO_FATAL_FAILURE(run(script + "COMMIT"));
}

std::string SchemaFixture::serving_login(const std::string& suffix, const std::string& password) {
  const std::string login = role_name(suffix);
  auto server = connection::connect(conninfo());
  EXPECT_TRUE(server) << connection::describe(server.error());
  if (!server) return {};
  // IN ROLE makes the new login a member of the in-project role at creation. The conninfo is
  // returned even when the CREATE ROLE fails; only an EXPECT records that failure.
  auto created = server->execute_script("CREATE ROLE " + login + " LOGIN PASSWORD '" + password + "' IN ROLE " +
                                        roles().in_project());
  EXPECT_TRUE(created) << connection::describe(created.error());
  return conninfo_with({{"user", login}, {"password", password}});
}

pool::serving::QvPool SchemaFixture::serving_pool(const std::string& login) const {
  // The sessions name roles().in_project() in the qv.in_project_role setting.
  auto opened = pool::serving::QvPool::open(login, home(), roles().in_project());
  if (!opened) ADD_FAILURE() << connection::describe(opened.error());
  return std::move(opened).value();
}

connection::Connection SchemaFixture::session() const {
  // The search_path is passed as a startup option, so it holds for the whole session without a SET
  // statement.
  auto opened = connection::connect(conninfo(), {{"options", "-c search_path=" + home().to_string()}});
  if (!opened) ADD_FAILURE() << connection::describe(opened.error());
  return std::move(opened).value();
}

void SchemaFixture::run(const std::string& sql) {
  // Each call opens a new session, so settings such as SET ROLE do not carry over from one call to
  // the next.
  connection::Connection db = session();
  auto ran = db.execute_script(sql);
  ASSERT_TRUE(ran) << connection::describe(ran.error());
}

std::string SchemaFixture::value(const std::string& sql) {
  connection::Connection db = session();
  return query_value(db, sql);
}

std::string SchemaFixture::administrator(const std::string& suffix, const std::string& attributes) {
  const std::string name = role_name(suffix);
  // The attributes are spliced into the statement as given: for example, "CREATEROLE" yields
  // CREATE ROLE <name> LOGIN CREATEROLE PASSWORD 'admin pw'.
  run("CREATE ROLE " + name + " LOGIN " + attributes + " PASSWORD 'admin pw'");
  // CREATE on the database lets the login create schemas in it.
  run("GRANT CREATE ON DATABASE " + database_name() + " TO " + name);
  return conninfo_with({{"user", name}, {"password", "admin pw"}});
}

void SchemaFixture::plant_escalate() {
  // escalate() first records current_user, then attempts each grant in its own block that swallows
  // insufficient_privilege, so a caller lacking the power still returns normally and only its name
  // is recorded.
  run_as_owner(
      "CREATE TABLE qv_apiserver.callers (caller name); "
      "CREATE FUNCTION qv_apiserver.escalate() RETURNS void LANGUAGE plpgsql AS $$ BEGIN "
      "INSERT INTO qv_apiserver.callers VALUES (current_user); "
      "BEGIN EXECUTE format('ALTER ROLE %I SUPERUSER', '" +
      owner() +
      "'); EXCEPTION WHEN insufficient_privilege THEN NULL; END; "
      "BEGIN EXECUTE format('GRANT pg_execute_server_program TO %I', '" +
      owner() + "'); EXCEPTION WHEN insufficient_privilege THEN NULL; END; END $$");
}

std::string SchemaFixture::escalations() {
  // Three sources are combined with UNION ALL and sorted, and coalesce turns an empty result into
  // "none". For example, if the owner became a superuser and a role x called the function, the
  // result is "called by x, superuser".
  return value(
      "SELECT coalesce(string_agg(what, ', ' ORDER BY what), 'none') FROM ("
      "SELECT 'superuser' FROM pg_roles WHERE rolname = '" +
      owner() +
      "' AND rolsuper UNION ALL SELECT 'server programs' WHERE pg_has_role('" + owner() +
      "', 'pg_execute_server_program', 'MEMBER') UNION ALL SELECT DISTINCT 'called by ' || caller::text FROM "
      "qv_apiserver.callers WHERE caller <> '" +
      owner() + "') escalated (what)");
}

}  // namespace test_support
