/*
 * Writes a search's facet tables as one JSON document or as CSV records. Both writers walk tables
 * and rows in the order given, look up names, details and depths by the row's group id, and apply
 * the same test for a known rate. The groups must be the ones the facets were counted from, since
 * a row carries only the id.
 */
#include "corpus/facets/facet_export.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

#include "corpus/results/result_export.h"
#include "text/utf16.h"

namespace corvel {
namespace {

using Json = nlohmann::ordered_json;

// Compact, with non-ASCII text left as it is. Bytes that are not valid UTF-8 become U+FFFD, where
// the library's default would throw.
std::string dumped(const Json& document) {
  return document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

std::u16string group_path(const FacetGroups& groups, uint32_t group) {
  std::vector<uint32_t> chain;
  // Climbs from the group to its top ancestor. The bound on the chain ends the walk even if
  // parents formed a loop; a group id out of range gives an empty path.
  for (uint32_t g = group; g < groups.group_count() && chain.size() <= groups.group_count(); g = groups.parents[g]) {
    chain.push_back(g);
    if (groups.parents[g] == kNoGroup) break;
  }
  std::u16string path;
  // The chain runs from the group upwards, so it is read backwards to put the top first.
  for (size_t k = chain.size(); k-- > 0;) {
    if (!path.empty()) path += u" / ";
    path += groups.names[chain[k]];
  }
  return path;
}

std::string rate_text(double per_million) {
  // No rate gives an empty string. 2.5 gives 2.5, but 1000000 gives 1e+06, as the shorter of the
  // plain and exponent forms is taken.
  if (!std::isfinite(per_million)) return {};
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, per_million);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string facets_json(const TextGroups& groups, const SearchFacets& facets, const ReproductionStamp& stamp,
                        std::u16string_view scope_label) {
  Json doc = Json::object();
  Json fields = Json::object();
  for (const auto& [name, value] : stamp.fields()) fields[name] = value;
  doc["stamp"] = std::move(fields);
  doc["scope_label"] = to_utf8(scope_label);
  doc["texts"] = facets.texts;
  doc["hits"] = facets.hits;
  doc["rates"] = facets.rates_known;
  doc["facets"] = Json::array();
  for (const FacetTable& table : facets.tables) {
    const FacetGroups& g = groups.facet(table.kind);
    Json rows = Json::array();
    for (const FacetRow& row : table.rows) {
      Json r = Json::object();
      r["name"] = to_utf8(g.names[row.group]);
      r["detail"] = to_utf8(g.details[row.group]);
      r["path"] = to_utf8(group_path(g, row.group));
      r["level"] = g.depth(row.group);
      r["texts"] = row.texts;
      r["hits"] = row.hits;
      // A group whose size is 0 has a NaN rate even when rates are known, so its size goes out as
      // null too.
      if (facets.rates_known && std::isfinite(row.per_million)) {
        r["characters"] = row.characters;
        r["per_million"] = row.per_million;
      } else {
        r["characters"] = nullptr;
        r["per_million"] = nullptr;
      }
      rows.push_back(std::move(r));
    }
    doc["facets"].push_back(
        {{"facet", std::string(facet_name(table.kind))}, {"caption", to_utf8(facet_caption(table.kind))}, {"groups", std::move(rows)}});
  }
  return dumped(doc);
}

std::string facets_csv(const TextGroups& groups, const SearchFacets& facets, const ReproductionStamp& stamp) {
  std::string out;
  auto record = [&out, &stamp](const std::vector<std::string>& fields, bool header) {
    bool first = true;
    for (const std::string& f : fields) {
      if (!first) out += ',';
      first = false;
      out += csv_field(f);
    }
    // The stamp is repeated in each record; the header takes its names from the same list, which
    // keeps columns and values in step.
    for (const auto& [name, value] : stamp.fields()) {
      out += ',';
      out += csv_field(header ? name : value);
    }
    out += "\r\n";
  };
  record({"facet", "group", "detail", "path", "level", "texts", "hits", "characters", "per_million"}, true);
  for (const FacetTable& table : facets.tables) {
    const FacetGroups& g = groups.facet(table.kind);
    for (const FacetRow& row : table.rows) {
      const bool known = facets.rates_known && std::isfinite(row.per_million);
      record({std::string(facet_name(table.kind)), to_utf8(g.names[row.group]), to_utf8(g.details[row.group]),
              to_utf8(group_path(g, row.group)), std::to_string(g.depth(row.group)), std::to_string(row.texts),
              std::to_string(row.hits), known ? std::to_string(row.characters) : std::string(),
              known ? rate_text(row.per_million) : std::string()},
             false);
    }
  }
  return out;
}

}  // namespace corvel
