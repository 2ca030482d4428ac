#include "components/apiserver.h"

#include <array>

#include "components/admin_pool.h"
#include "components/home_schema_owners.h"
#include "components/provision.h"
#include "components/read_only_looks.h"
#include "components/restored_objects.h"
#include "components/upgrade.h"
#include "config/name.h"
#include "pool/serving.h"
#include "schema/current/source.h"

namespace components::apiserver {
namespace {

using component::Outcome;
using component::Pending;

constexpr std::array<std::uint8_t, 2> kPools = {0, 1};

// The steps of the state check, the first failure ending it. The posture
// comes first: the system table is the owner's, and what stands in its
// place (a view over the owner's function) runs as the serving login, so
// nothing of it is read before that login is known to hold no power beyond
// serving, nor before the home schema and its objects are known to belong
// to no role that others act as (those looks read pg_catalog alone). What
// of the catalog a role other than the owner can remove is looked for
// last, once the version is known to be the build's.
Outcome check_state(const pool::serving::QvPool& pool, const schema::source::SchemaSource& source) {
  const std::string home = pool.home().to_string();
  // The in-project role is written into the look's text: only a name that
  // config::name accepts (the others the look finds through the owner).
  std::vector<std::string> rls_roles;
  if (pool.in_project_role() && config::name::checked_role_name("in_project", *pool.in_project_role())) {
    rls_roles.push_back(*pool.in_project_role());
  }
  QV_RETURN_IF_ERROR(pool.check_rls_posture());
  QV_RETURN_IF_ERROR(read_only_looks::run_looks(pool.pool(), home_schema_owners::owner_looks(home, rls_roles)));
  QV_RETURN_IF_ERROR(pool.check_quorvale_version());
  QV_RETURN_IF_ERROR(pool.check_db_version(source.current_version()));
  QV_RETURN_IF_ERROR(pool.check_quorvale_edition());
  QV_RETURN_IF_ERROR(pool.check_pg_min_version());
  return read_only_looks::run_looks(
      pool.pool(), restored_objects::refuse_missing_sql(home, restored_objects::restored_objects(source)));
}

}  // namespace

const ApiserverComponent kApiserverComponent;

std::span<const std::uint8_t> ApiserverComponent::pools() const { return kPools; }

std::unique_ptr<schema::source::SchemaSource> ApiserverComponent::schema_source() const {
  return std::make_unique<schema::current::Source>();
}

Pending ApiserverComponent::provision(const admin_pool::AdminPool& pool,
                                      const provision::ProvisionRequest& request) const {
  return Pending([&pool, &request] { return pool.provision_schema(request); });
}

// The server's version and the route the upgrade takes come first, with
// their own codes; then whatever else the upgrade refuses before its first
// change, as the upgrade looks at it.
Pending ApiserverComponent::preflight(const admin_pool::AdminPool& pool) const {
  return Pending([this, &pool]() -> Outcome {
    QV_RETURN_IF_ERROR(pool.check_pg_min_version());
    QV_RETURN_IF_ERROR(pool.check_upgrader_permissions());
    return upgrade::preflight_upgrade(pool, *schema_source());
  });
}

Pending ApiserverComponent::upgrade(upgrade::UpgradeTransaction& transaction) const {
  return Pending([this, &transaction] { return upgrade::run_upgrade(transaction, *schema_source()); });
}

Pending ApiserverComponent::check(const pool::serving::QvPool& pool) const {
  return Pending([this, &pool] { return check_state(pool, *schema_source()); });
}

Pending ApiserverComponent::seed(const admin_pool::AdminPool&) const { return Pending::ready({}); }

}  // namespace components::apiserver
