// corvel-cli char [--data DIR] [--no-corpus] CHARACTER: the character card
// (字卡) the window shows, as JSON: code point and block, radical and
// strokes, readings, definition, components, every variant with its own
// count in the corpus, and the character's count in all and by dynasty.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "chars/character_card.h"
#include "chars/unihan.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_out.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "text/utf16.h"

namespace corvel::cli {
namespace {

// The parser writes into these fields while the line is parsed; show_card reads them only
// afterwards. An empty folder means that --data was not given, and show_card then asks
// default_data_folder.
struct CharOptions {
  std::string folder;
  std::string character;
  bool no_corpus = false;
};

// A braced list made up only of pairs that begin with a string becomes a JSON object, so 3 texts
// and 12 hits give {"texts": 3, "hits": 12} and not an array.
nlohmann::ordered_json count_of(const CorpusCount& c) { return {{"texts", c.texts}, {"hits", c.hits}}; }

// The keys come out in the order they are assigned here, since ordered_json keeps insertion order.
// A character without a Unihan entry has "in_unihan" false and none of the keys from "rs_unicode"
// to "components", while "variants" and "corpus" are present either way.
nlohmann::ordered_json card_json(const CharacterCard& card) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["character"] = to_utf8(utf16_of(card.code_point));
  j["code_point"] = card.code;
  j["block"] = card.block;
  j["in_unihan"] = card.unihan.has_value();
  if (card.unihan) {
    const UnihanEntry& u = *card.unihan;
    j["rs_unicode"] = u.rs_unicode;
    // A radical of 0 means there is none to show, and is written as null and not as a string
    // holding a NUL character.
    j["radical"] = card.radical ? nlohmann::ordered_json(to_utf8(utf16_of(card.radical))) : nlohmann::ordered_json();
    j["total_strokes"] = u.total_strokes;
    j["readings"] = {{"mandarin", u.mandarin}, {"cantonese", u.cantonese}, {"tang", u.tang},
                     {"japanese_on", u.japanese_on}, {"korean", u.korean}};
    j["definition"] = u.definition;
    j["components"] = to_utf8(u.components);
  }
  nlohmann::ordered_json variants = nlohmann::ordered_json::array();
  for (const CardVariant& v : card.variants) {
    nlohmann::ordered_json one = {{"character", to_utf8(utf16_of(v.code_point))},
                                  {"code_point", code_point_name(v.code_point)},
                                  {"relations", v.relations},
                                  {"same_unit", v.same_unit}};
    // A variant that was not counted has no "count" key, which keeps it apart from one counted
    // with zero hits.
    if (v.count) one["count"] = count_of(*v.count);
    variants.push_back(std::move(one));
  }
  j["variants"] = std::move(variants);
  if (card.count) {
    nlohmann::ordered_json corpus = count_of(*card.count);
    nlohmann::ordered_json dynasties = nlohmann::ordered_json::array();
    for (const DynastyCount& d : card.by_dynasty) {
      dynasties.push_back({{"dynasty", text(d.dynasty)}, {"texts", d.count.texts}, {"hits", d.count.hits}});
    }
    corpus["dynasties"] = std::move(dynasties);
    j["corpus"] = std::move(corpus);
  } else {
    // Null says that the card carries no count; a count of zero would be an object with "texts"
    // and "hits" at 0.
    j["corpus"] = nullptr;
  }
  return j;
}

// The word is checked first, then the Unihan data, and the catalogue is opened last, so a bad
// argument is reported before the data files are touched.
int show_card(const CharOptions& options) {
  const SelectedCharacter selected = single_character(from_utf8(options.character));
  if (!selected.code_point) throw CommandError(to_utf8(selected.problem) + ": '" + options.character + "'");
  std::string error;
  const UnihanIndex* index = shared_unihan();
  if (!index) throw CommandError("cannot read the Unihan data (Debian's unicode-data) to make the card");
  std::unique_ptr<DDir> catalogue;
  // Declared after the catalogue it is built from, so it is destroyed before it; keep this order.
  // With --no-corpus both stay null, and make_character_card receives a null counter.
  std::unique_ptr<CorpusCharacterCounts> counts;
  if (!options.no_corpus) {
    const std::string folder = options.folder.empty() ? default_data_folder() : options.folder;
    const std::string path = in_folder(folder, "Veltar.sdc");
    catalogue = std::make_unique<DDir>();
    if (!catalogue->open(path)) throw CommandError("cannot read catalogue " + path + ": " + catalogue->open_error());
    counts = std::make_unique<CorpusCharacterCounts>(*catalogue);
  }
  print(card_json(make_character_card(selected.code_point, index, counts.get())));
  return 0;
}

}  // namespace

Run declare_char(CLI::App& command) {
  // The options are bound to fields of this struct and filled after this function has returned, so
  // the returned function shares ownership of it.
  auto options = std::make_shared<CharOptions>();
  add_data_option(command, options->folder);
  add_switch(command, "--no-corpus", options->no_corpus, "leave out the counts in the corpus (no data folder needed)")
      ->excludes("--data");
  add_positional(command, "CHARACTER", options->character, "one character");
  return [options] { return show_card(*options); };
}

}  // namespace corvel::cli
