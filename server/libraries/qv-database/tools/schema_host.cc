// A host of the component registry for tests and benchmarks (not installed,
// not one of the tool's commands): takes the one registered schema component
// and runs one of its operations against a database, as a deployment would.
//   schema_host provision --admin CONNINFO --schema S --owner O --in-project R1 --across R2
//                         (the owner's password from QV_OWNER_PASSWORD)
//   schema_host preflight --admin CONNINFO --schema S --in-project R1 --across R2
//   schema_host upgrade   --admin CONNINFO --schema S --in-project R1 --across R2
//   schema_host check     --serving CONNINFO --schema S --in-project R1
// Success prints one JSON line {"ok":true,...} (an upgrade adds its plan);
// failure prints {"error":{"code":N,"message":"..."}} on standard error (no
// code for a refused configuration) and exits 1. Usage errors exit 2.

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "components/admin_pool.h"
#include "components/component.h"
#include "components/provision.h"
#include "components/upgrade.h"
#include "config/name.h"
#include "connection/transaction.h"
#include "pool/serving.h"

namespace {

using components::component::Outcome;
using components::component::SchemaComponent;
using nlohmann::json;

// A single struct is filled by every subcommand; options that a subcommand does not take stay
// empty.
struct Options {
  std::string admin;
  std::string serving;
  std::string schema;
  std::string owner;
  std::string in_project;
  std::string across;
};

// A refused configuration, before any statement.
struct Refusal {
  std::string message;
};

using Report = std::variant<json, Refusal, error::DbError>;

// Configuration failures are plain text, and callers turn them into a Refusal.
template <typename T>
using Configured = qv_common::Result<T, std::string>;

// A success is reported only as {"ok":true}; upgrade builds its own JSON that includes the plan.
Report report(Outcome outcome) {
  if (!outcome) return std::move(outcome).error();
  return json{{"ok", true}};
}

Configured<components::admin_pool::RlsRoles> roles(const Options& options) {
  return components::admin_pool::RlsRoles::parse(options.in_project, options.across);
}

Configured<components::admin_pool::AdminPool> admin_pool(const Options& options) {
  // The schema is parsed before the roles, so a bad schema name is the error reported when both
  // are bad.
  QV_ASSIGN_OR_RETURN(config::schema::Schema schema, config::schema::Schema::parse(options.schema));
  QV_ASSIGN_OR_RETURN(components::admin_pool::RlsRoles rls_roles, roles(options));
  return components::admin_pool::AdminPool::open(options.admin, std::move(schema), std::move(rls_roles));
}

Configured<components::provision::ProvisionRequest> provision_request(const Options& options) {
  // An unset variable gives an empty password rather than a refusal here; ProvisionRequest::make
  // receives it as it is.
  const char* password = std::getenv("QV_OWNER_PASSWORD");
  QV_ASSIGN_OR_RETURN(config::schema::Schema schema, config::schema::Schema::parse(options.schema));
  QV_ASSIGN_OR_RETURN(components::admin_pool::RlsRoles rls_roles, roles(options));
  return components::provision::ProvisionRequest::make(std::move(schema), options.owner,
                                                       password == nullptr ? "" : password, std::move(rls_roles));
}

Configured<pool::serving::QvPool> serving_pool(const Options& options) {
  QV_ASSIGN_OR_RETURN(config::schema::Schema schema, config::schema::Schema::parse(options.schema));
  // check has no --across, so only the in-project name is validated, on its own.
  QV_ASSIGN_OR_RETURN(std::string in_project, config::name::checked_role_name("in_project", options.in_project));
  auto pool = pool::serving::QvPool::open(options.serving, schema, std::move(in_project));
  // A connect error from open is turned into text, so a malformed serving conninfo is printed as a
  // refusal without a code.
  if (!pool) return qv_common::fail(connection::describe(pool.error()));
  return std::move(pool).value();
}

json plan_json(const components::plan::RecordedPlan& plan) {
  using namespace components::plan;
  // Each plan alternative gets its own branch carrying its field: the installed version, the
  // migration targets or the stored version.
  return std::visit(
      [](const auto& action) -> json {
        using T = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<T, Install>)
          return {{"ok", true}, {"plan", "Install"}, {"version", action.version}};
        if constexpr (std::is_same_v<T, Migrate>)
          return {{"ok", true}, {"plan", "Migrate"}, {"targets", action.targets}};
        if constexpr (std::is_same_v<T, UpToDate>) return {{"ok", true}, {"plan", "UpToDate"}};
        if constexpr (std::is_same_v<T, Ahead>) return {{"ok", true}, {"plan", "Ahead"}, {"stored", action.stored}};
      },
      plan.action);
}

Report provision(const SchemaComponent& component, const Options& options) {
  auto request = provision_request(options);
  // The request is validated before the admin pool is opened, so a bad request leaves the database
  // untouched.
  if (!request) return Refusal{request.error()};
  auto admin = admin_pool(options);
  if (!admin) return Refusal{admin.error()};
  return report(component.provision(*admin, *request).get());
}

Report preflight(const SchemaComponent& component, const Options& options) {
  auto admin = admin_pool(options);
  if (!admin) return Refusal{admin.error()};
  return report(component.preflight(*admin).get());
}

// Opens the transaction, upgrades, and commits on success; a failure is
// rolled back when the transaction ends.
Report upgrade(const SchemaComponent& component, const Options& options) {
  auto admin = admin_pool(options);
  if (!admin) return Refusal{admin.error()};
  // The lease keeps one session, so the transaction, the upgrade and the commit all run on it.
  auto lease = admin->pool().acquire();
  // Failures to acquire a session or to begin the transaction become write_failed errors, which
  // carry a code.
  if (!lease) return error::write_failed(std::move(lease).error());
  auto transaction = connection::Transaction::begin(**lease);
  if (!transaction) return error::write_failed(std::move(transaction).error());
  auto upgrading = components::upgrade::UpgradeTransaction::open(**lease, *admin);
  // The error from open is plain text, so it is reported as a refusal with no code.
  if (!upgrading) return Refusal{upgrading.error()};
  Outcome upgraded = component.upgrade(*upgrading).get();
  if (!upgraded) return std::move(upgraded).error();
  auto committed = transaction->commit();
  if (!committed) return error::write_failed(std::move(committed).error());
  // A committed upgrade is reported with its recorded plan in place of report's bare ok.
  return plan_json(*upgrading->plan());
}

Report check(const SchemaComponent& component, const Options& options) {
  auto pool = serving_pool(options);
  if (!pool) return Refusal{pool.error()};
  return report(component.check(*pool).get());
}

// Exit codes: 0 after a success is written and flushed, 1 for any failure printed on standard
// error; a refusal carries only a message, a DbError also its numeric code.
int print(const Report& outcome) {
  if (const json* success = std::get_if<json>(&outcome)) {
    std::cout << success->dump() << "\n";
    // When the flush fails, for example on a closed pipe, the exit code is 1 even though the JSON
    // was already formatted.
    return std::cout.flush() ? 0 : 1;
  }
  json failure;
  if (const auto* refusal = std::get_if<Refusal>(&outcome)) {
    failure = {{"message", refusal->message}};
  } else {
    const auto& db_error = std::get<error::DbError>(outcome);
    failure = {{"code", db_error.numeric_code()}, {"message", error::message(db_error)}};
  }
  std::cerr << json{{"error", failure}}.dump() << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs one operation of the registered schema component"};
  app.require_subcommand(1);
  Options options;
  auto* provision_command = app.add_subcommand("provision", "owner, schema and row-level-security roles");
  auto* preflight_command = app.add_subcommand("preflight", "what the upgrade would refuse before its first change");
  auto* upgrade_command = app.add_subcommand("upgrade", "the schema upgrade, in one transaction");
  auto* check_command = app.add_subcommand("check", "the state check of a serving login");
  // All subcommands write into one Options, with each option required per subcommand: check takes
  // --serving in place of --admin and has no --across, and only provision takes --owner.
  for (CLI::App* command : {provision_command, preflight_command, upgrade_command}) {
    command->add_option("--admin", options.admin, "privileged connection string")->required();
  }
  check_command->add_option("--serving", options.serving, "serving connection string")->required();
  for (CLI::App* command : {provision_command, preflight_command, upgrade_command, check_command}) {
    command->add_option("--schema", options.schema, "home schema")->required();
  }
  provision_command->add_option("--owner", options.owner, "schema owner role")->required();
  for (CLI::App* command : {provision_command, preflight_command, upgrade_command, check_command}) {
    command->add_option("--in-project", options.in_project, "in-project role")->required();
  }
  for (CLI::App* command : {provision_command, preflight_command, upgrade_command}) {
    command->add_option("--across", options.across, "across-projects role")->required();
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    // app.exit prints help or the error; --help returns 0 and stays 0, while any other parse error
    // exits 2.
    return app.exit(failure) == 0 ? 0 : 2;
  }

  const auto& registry = components::component::registry();
  // With zero or with several registered components, the tool refuses with exit 1 before it opens
  // any connection.
  if (std::distance(registry.begin(), registry.end()) != 1) {
    return print(Refusal{"expected exactly one registered schema component"});
  }
  const SchemaComponent& component = *(*registry.begin()).component;
  if (provision_command->parsed()) return print(provision(component, options));
  if (preflight_command->parsed()) return print(preflight(component, options));
  if (upgrade_command->parsed()) return print(upgrade(component, options));
  // require_subcommand(1) ensures exactly one subcommand was parsed, so when none of the other
  // three was, it is check.
  return print(check(component, options));
}
