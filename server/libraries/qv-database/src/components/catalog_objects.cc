/*
 * Builds, once per process, the sorted list of objects (kind and name) that the catalog's install
 * texts create: the rendered system table, the current schema's install batch and the version-4
 * install texts. Each text is read only at its start by a small prefix matcher, so a text that
 * begins with anything else adds nothing. The list is then written as SQL VALUES rows, or as an IN
 * condition over them, with the one-letter kind codes.
 */
#include "components/catalog_objects.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "schema/archive/v4/baseline.h"
#include "schema/current/source.h"
#include "schema/quorvale_system.h"
#include "schema/render.h"

namespace components::catalog_objects {
namespace {

// Takes `word` from the front of `text`, and the blanks after it.
bool take(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return true;
}

// The object that a catalog text creates, at the text's start: CREATE [OR
// REPLACE] TABLE|VIEW|FUNCTION|STATISTICS [IF NOT EXISTS] name, the name
// bare or in double quotes.
std::optional<CatalogObject> created(std::string_view text) {
  // An empty word always matches, so this only strips leading blanks.
  take(text, "");  // the blanks before it
  if (!take(text, "CREATE ")) return std::nullopt;
  take(text, "OR REPLACE ");
  const std::pair<std::string_view, Kind> kinds[] = {{"TABLE ", Kind::Table},
                                                     {"VIEW ", Kind::View},
                                                     {"FUNCTION ", Kind::TriggerFunction},
                                                     {"STATISTICS ", Kind::Statistics}};
  // A failed take leaves the text untouched, so the first kind word that matches is consumed and
  // the rest are never tried.
  const auto kind =
      std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return take(text, k.first); });
  if (kind == std::end(kinds)) return std::nullopt;
  take(text, "IF NOT EXISTS ");
  take(text, "\"");
  // The name ends at the first character that is not a word character. For example, `CREATE TABLE
  // IF NOT EXISTS "users" (` yields Table users, the closing quote ending it.
  const auto end = std::find_if_not(text.begin(), text.end(),
                                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
  if (end == text.begin()) return std::nullopt;
  return CatalogObject{kind->second, std::string(text.begin(), end)};
}

void add_created(std::vector<CatalogObject>& objects, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    // Texts such as CREATE INDEX, or non-CREATE statements, yield no object and are skipped.
    if (auto object = created(text)) objects.push_back(std::move(*object));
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

const std::vector<CatalogObject>& catalog_objects() {
  static const std::vector<CatalogObject> objects = [] {
    std::vector<CatalogObject> found;
    add_created(found, {schema::render::render_schema(schema::create_system_table())});
    add_created(found, schema::source::install_batch(schema::current::Source()));
    add_created(found, schema::archive::v4::v4_install_texts());
    // The same object appears in both the current and the version-4 texts; sorting by kind, then
    // name, lets unique drop the repeats.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }();
  return objects;
}

// Names are the catalog's own, word characters only: written in verbatim.
std::string values_sql(const std::vector<CatalogObject>& objects) {
  std::string rows;
  for (const CatalogObject& object : objects) {
    // An empty list yields an empty string.
    if (!rows.empty()) rows += ", ";
    rows += "('" + std::string(sql_kind(object.kind)) + "', '" + object.name + "')";
  }
  return rows;
}

std::string contains_sql(std::string_view kind, std::string_view name) {
  return "(" + std::string(kind) + ", " + std::string(name) + ") IN (VALUES " + values_sql(catalog_objects()) + ")";
}

}  // namespace components::catalog_objects
