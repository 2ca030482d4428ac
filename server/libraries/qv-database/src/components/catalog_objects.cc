#include "components/catalog_objects.h"

#include <algorithm>
#include <regex>
#include <string_view>

#include "schema/archive/v4/baseline.h"
#include "schema/current/source.h"
#include "schema/quorvale_system.h"
#include "schema/render.h"

namespace components::catalog_objects {
namespace {

// The object that a catalog text creates, at the text's start.
const std::regex kCreates(R"(\s*CREATE (?:OR REPLACE )?(TABLE|VIEW|FUNCTION|STATISTICS) (?:IF NOT EXISTS )?"?(\w+))");

Kind kind_of(std::string_view word) {
  if (word == "TABLE") return Kind::Table;
  if (word == "VIEW") return Kind::View;
  if (word == "FUNCTION") return Kind::TriggerFunction;
  return Kind::Statistics;
}

void add_created(std::vector<CatalogObject>& objects, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    std::smatch match;
    if (std::regex_search(text, match, kCreates, std::regex_constants::match_continuous)) {
      objects.push_back({kind_of(match.str(1)), match.str(2)});
    }
  }
}

std::string_view sql_kind(Kind kind) {
  switch (kind) {
    case Kind::Table:
      return "r";
    case Kind::View:
      return "v";
    case Kind::TriggerFunction:
      return "f";
    case Kind::Statistics:
      return "s";
  }
  return "";
}

}  // namespace

std::vector<CatalogObject> catalog_objects() {
  std::vector<CatalogObject> objects;
  add_created(objects, {schema::render::render_schema(schema::create_system_table())});
  add_created(objects, schema::source::install_batch(schema::current::Source()));
  add_created(objects, schema::archive::v4::v4_install_texts());
  std::sort(objects.begin(), objects.end());
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  return objects;
}

// Names are the catalog's own, word characters only: written in verbatim.
std::string values_sql(const std::vector<CatalogObject>& objects) {
  std::string rows;
  for (const CatalogObject& object : objects) {
    if (!rows.empty()) rows += ", ";
    rows += "('" + std::string(sql_kind(object.kind)) + "', '" + object.name + "')";
  }
  return rows;
}

}  // namespace components::catalog_objects
