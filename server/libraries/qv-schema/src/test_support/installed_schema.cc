/*
 * Sets up a test database with the current schema installed. A server connection first makes sure
 * the shared group role exists. A session whose search_path is the home schema, then pg_temp, then
 * runs CREATE SCHEMA and the install texts inside one transaction. Commit is reached only when
 * every text has run. Each step ends SetUp at its first fatal assertion.
 */
#include "test_support/installed_schema.h"

#include <gtest/gtest.h>

#include "connection/transaction.h"
#include "schema/current/source.h"
#include "schema/quorvale_system.h"
#include "schema/render.h"

namespace schema::test_support {

void ensure_across_projects_role(connection::Connection& server) {
  // Roles belong to the whole server, so this runs on the server connection. Catching
  // duplicate_object and unique_violation lets two tests that create the role at the same moment
  // both pass.
  const auto created = server.execute(
      "DO $$ BEGIN CREATE ROLE qv_across_projects NOLOGIN; "
      "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$");
  ASSERT_TRUE(created) << connection::describe(created.error());
}

void run_texts(connection::Connection& session, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    const auto ran = session.execute(text);
    // An ASSERT inside this helper returns only from run_texts, so callers must check
    // HasFatalFailure afterwards.
    ASSERT_TRUE(ran) << connection::describe(ran.error()) << "\nin: " << text;
  }
}

std::vector<std::string> InstalledSchemaFixture::install_texts() const {
  // The rendered system table comes first, and the batch of the current source follows it in its
  // own order.
  std::vector<std::string> texts = {render::render_schema(create_system_table())};
  const std::vector<std::string> batch = source::install_batch(current::Source());
  texts.insert(texts.end(), batch.begin(), batch.end());
  return texts;
}

std::string InstalledSchemaFixture::home_conninfo() const {
  // With kHomeSchema this yields the option "-csearch_path=qv_apiserver,pg_temp".
  return conninfo_with({{"options", std::string("-csearch_path=") + kHomeSchema + ",pg_temp"}});
}

void InstalledSchemaFixture::SetUp() {
  DatabaseFixture::SetUp();
  // A skipped test or a failed base SetUp leaves no database to install into.
  if (IsSkipped() || HasFatalFailure()) return;

  auto server = connection::connect(server_conninfo());
  ASSERT_TRUE(server) << connection::describe(server.error());
  ensure_across_projects_role(*server);
  // ensure_across_projects_role's failed ASSERT only left that helper, so SetUp stops here.
  if (HasFatalFailure()) return;

  auto session = connection::connect(home_conninfo());
  ASSERT_TRUE(session) << connection::describe(session.error());
  // The session is kept in session_, so db() returns this same connection for the test body.
  session_.emplace(std::move(*session));

  std::vector<std::string> texts = {std::string("CREATE SCHEMA ") + kHomeSchema};
  const std::vector<std::string> install = install_texts();
  texts.insert(texts.end(), install.begin(), install.end());

  auto transaction = connection::Transaction::begin(*session_);
  ASSERT_TRUE(transaction) << connection::describe(transaction.error());
  run_texts(*session_, texts);
  // Leaving here skips the commit, so a partial install is never committed.
  if (HasFatalFailure()) return;
  const auto committed = transaction->commit();
  ASSERT_TRUE(committed) << connection::describe(committed.error());
}

}  // namespace schema::test_support
