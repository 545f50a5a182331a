/*
 * Stores exported texts in an SQLite FTS5 trigram table and answers phrase and two-phrase
 * questions from it. The build goes to a temporary file that is renamed once complete; opening
 * that file read-only prepares four statements, kept in one shared state with the connection. A
 * successful open must come before any question. Each question picks a statement, binds its text,
 * steps through the rows and resets the statement for the next one. Phrases too short for trigrams
 * are found by a LIKE scan, and nearness is checked again on the text of each row.
 */
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "peers/peer_engines.h"
#include "text/utf16.h"

namespace corvel::bench {
namespace {

// hits(docs): the number of phrase instances in the current row, as FTS5
// finds them (overlapping instances each count).
void instance_count(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result, int,
                    sqlite3_value**) {
  int count = 0;
  if (api->xInstCount(context, &count) != SQLITE_OK) {
    sqlite3_result_error(result, "xInstCount failed", -1);
    return;
  }
  sqlite3_result_int(result, count);
}

// Writes `error` only on failure. SQLite allocates the message, so it has to be released with
// sqlite3_free.
bool exec(sqlite3* db, const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = std::string(sql) + ": " + (message ? message : "failed");
  sqlite3_free(message);
  return false;
}

// Overlapping occurrences of `needle` in `hay` (UTF-8: a match never starts
// inside a character, so stepping one byte on is safe).
int64_t occurrences(std::string_view hay, std::string_view needle) {
  int64_t n = 0;
  // Going on from at + 1 rather than past the match keeps overlapping hits: 之之 in 之之之 is found at
  // bytes 0 and 3, so it counts 2, in line with the instance count of FTS5.
  for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace

struct Fts5Peer::State {
  sqlite3* db = nullptr;
  sqlite3_stmt* match = nullptr;
  sqlite3_stmt* scan = nullptr;
  sqlite3_stmt* rows = nullptr;       // rowids of a MATCH
  sqlite3_stmt* row_bodies = nullptr;  // rowids and bodies of a MATCH
  ~State() {
    // Statements go before the connection, because sqlite3_close refuses to close while any is
    // unfinalized. Finalizing a null statement does nothing, so a State that was only partly
    // opened is destroyed the same way.
    sqlite3_finalize(match);
    sqlite3_finalize(scan);
    sqlite3_finalize(rows);
    sqlite3_finalize(row_bodies);
    sqlite3_close(db);
  }
};

Fts5Peer::Fts5Peer() = default;
// Defaulted here, below State, because destroying `state_` needs the complete type.
Fts5Peer::~Fts5Peer() = default;

std::string Fts5Peer::version() { return std::string("SQLite ") + sqlite3_libversion(); }

bool Fts5Peer::build(const std::string& path, const SearchableExport& texts, std::string* error) {
  const std::string temporary = path + ".building";
  // A leftover from an interrupted build would already hold a `docs` table and make CREATE fail.
  std::filesystem::remove(temporary);
  sqlite3* db = nullptr;
  if (sqlite3_open(temporary.c_str(), &db) != SQLITE_OK) {
    *error = "cannot create " + temporary;
    // sqlite3_open usually hands back a handle even when it fails, and that handle must be closed
    // too.
    sqlite3_close(db);
    return false;
  }
  // `ok` chains the steps, so the first failure skips the rest. Journal and syncing can be off
  // because a broken temporary file is simply discarded, and one transaction around all the
  // inserts spares a commit per text.
  bool ok = exec(db, "PRAGMA journal_mode=OFF", error) && exec(db, "PRAGMA synchronous=OFF", error) &&
            exec(db, "CREATE VIRTUAL TABLE docs USING fts5(body, tokenize='trigram case_sensitive 1')", error) &&
            exec(db, "BEGIN", error);
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO docs(rowid, body) VALUES (?1, ?2)", -1, &insert, nullptr) == SQLITE_OK;
  for (size_t k = 0; ok && k < texts.text_count(); ++k) {
    const std::string body = to_utf8(texts.text(k));
    // Rowids start at 1, so text k is stored as row k + 1.
    sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(k + 1));
    sqlite3_bind_text(insert, 2, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    // A stepped statement must be reset before new values can be bound to it in the next round.
    sqlite3_reset(insert);
    if (!ok) *error = std::string("insert: ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(insert);
  // One merged segment: the table at its fastest for reading.
  ok = ok && exec(db, "COMMIT", error) && exec(db, "INSERT INTO docs(docs) VALUES('optimize')", error);
  sqlite3_close(db);
  if (!ok) {
    std::filesystem::remove(temporary);
    return false;
  }
  // Reached only after the database is closed, so `path` receives a finished table and a failed
  // build leaves an earlier one in place.
  std::filesystem::rename(temporary, path);
  return true;
}

bool Fts5Peer::open(const std::string& path, std::string* error) {
  // Replaces any earlier State, which closes its connection. The failure returns below need no
  // cleanup, as the State owns whatever was opened.
  state_ = std::make_unique<State>();
  if (sqlite3_open_v2(path.c_str(), &state_->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    *error = "cannot open " + path;
    return false;
  }
  // The whole table may stay in the page cache, as the other engines' files
  // stay in the operating system's.
  exec(state_->db, "PRAGMA cache_size=-1048576", error);
  // FTS5 hands out its API through a pointer bound under the exact type name "fts5_api_ptr".
  // Without FTS5 the SELECT does not prepare and `api` stays null, which is the test below.
  fts5_api* api = nullptr;
  sqlite3_stmt* get = nullptr;
  if (sqlite3_prepare_v2(state_->db, "SELECT fts5(?1)", -1, &get, nullptr) == SQLITE_OK) {
    sqlite3_bind_pointer(get, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(get);
  }
  sqlite3_finalize(get);
  if (!api || api->xCreateFunction(api, "hits", nullptr, instance_count, nullptr) != SQLITE_OK) {
    *error = "this SQLite has no FTS5";
    return false;
  }
  // `hits` has to be registered on this connection first, since preparing a statement that names
  // an unknown function fails.
  if (sqlite3_prepare_v2(state_->db, "SELECT rowid, hits(docs) FROM docs WHERE docs MATCH ?1", -1, &state_->match,
                         nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(state_->db, "SELECT rowid, body FROM docs WHERE body LIKE ?1", -1, &state_->scan, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v2(state_->db, "SELECT rowid FROM docs WHERE docs MATCH ?1", -1, &state_->rows, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v2(state_->db, "SELECT rowid, body FROM docs WHERE docs MATCH ?1", -1, &state_->row_bodies,
                         nullptr) != SQLITE_OK) {
    *error = std::string("prepare: ") + sqlite3_errmsg(state_->db);
    return false;
  }
  return true;
}

Counts Fts5Peer::search(std::u16string_view units) {
  Counts counts;
  const std::string phrase = to_utf8(units);
  // The trigram tokenizer makes no token from fewer than three characters, so MATCH could not find
  // such a phrase. Code points are counted, not UTF-16 units: a surrogate pair is one character.
  const bool short_phrase = code_points(units).size() < 3;
  sqlite3_stmt* s = short_phrase ? state_->scan : state_->match;
  // The export holds no quote, percent sign or underscore (the search
  // alphabet keeps none), so the phrase needs no escaping.
  const std::string argument = short_phrase ? "%" + phrase + "%" : "\"" + phrase + "\"";
  // SQLITE_STATIC makes no copy, so `argument` must stay unchanged until the bindings are cleared
  // below.
  sqlite3_bind_text(s, 1, argument.data(), static_cast<int>(argument.size()), SQLITE_STATIC);
  while (sqlite3_step(s) == SQLITE_ROW) {
    ++counts.texts;
    if (short_phrase) {
      // The text is fetched before its byte count, so the count is that of the UTF-8 form; the
      // pointer holds only until the next step.
      const char* body = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      counts.hits += occurrences(std::string_view(body, static_cast<size_t>(sqlite3_column_bytes(s, 1))), phrase);
    } else {
      counts.hits += sqlite3_column_int(s, 1);
    }
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return counts;
}

int64_t Fts5Peer::texts_matching(const PairQuestion& q) {
  const std::string a = "\"" + to_utf8(q.a) + "\"", b = "\"" + to_utf8(q.b) + "\"";
  std::string expression;
  switch (q.kind) {
    case PairQuestion::Kind::kAnd: expression = a + " AND " + b; break;
    case PairQuestion::Kind::kOr: expression = a + " OR " + b; break;
    case PairQuestion::Kind::kNot: expression = a + " NOT " + b; break;
    // For example, abc and def in abcdef have 0 units between them, but the tokens bcd and cde lie
    // between abc and def, hence distance 0 + 2.
    case PairQuestion::Kind::kNear:
      // A phrase of L units is L - 2 trigram tokens: n units between two
      // phrases are n + 2 tokens between their last and first tokens.
      expression = "NEAR(" + a + " " + b + ", " + std::to_string(q.distance + 2) + ")";
      break;
  }
  // For nearness MATCH only proposes rows, and near_in decides on the characters themselves with
  // the plain distance. The other kinds count rows and never load the bodies.
  const bool check = q.kind == PairQuestion::Kind::kNear;
  sqlite3_stmt* s = check ? state_->row_bodies : state_->rows;
  sqlite3_bind_text(s, 1, expression.data(), static_cast<int>(expression.size()), SQLITE_STATIC);
  int64_t texts = 0;
  const std::u32string first = code_points(q.a), second = code_points(q.b);
  while (sqlite3_step(s) == SQLITE_ROW) {
    if (!check) {
      ++texts;
      continue;
    }
    const char* body = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    const std::u32string text = code_points(from_utf8(std::string_view(body, static_cast<size_t>(sqlite3_column_bytes(s, 1)))));
    texts += near_in(text, first, second, q.distance);
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return texts;
}

}  // namespace corvel::bench
