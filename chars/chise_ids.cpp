/*
 * Reads CHISE's Berkeley DB table and turns each stored S-expression into a description sequence.
 * Reader first parses a whole value into a tree of Nodes; structure and part then call each other
 * down the tree, appending to one shared output string. ids_from_structure joins the two stages
 * and makes an empty string of any failure, and read_chise_structures leaves such characters out
 * of its map. decode_extended serves both the table's keys and the character literals within
 * values.
 */
#include "chars/chise_ids.h"

#include <db.h>

#include <cstring>
#include <memory>
#include <vector>

namespace corvel {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

struct Node {
  // A lone dot has its own kind so that ucs_of can tell a pair: (=ucs . 20058) is parsed as a list
  // of three items with kDot in the middle.
  enum Kind { kList, kChar, kAtom, kString, kDot } kind = kAtom;
  char32_t code_point = 0;  // kChar; may lie beyond Unicode (CHISE's own characters)
  std::string text;         // kAtom, kString
  std::vector<Node> items;  // kList
};

// CHISE writes characters in XEmacs's extension of UTF-8: a lead byte of up
// to six bytes. False for a sequence cut short or malformed.
bool decode_extended(std::string_view s, size_t& at, char32_t& out) {
  // The caller must pass at below s.size(), as this byte is read unchecked. A continuation byte
  // (0x80 to 0xBF) cannot lead and gives -1.
  const auto lead = static_cast<unsigned char>(s[at]);
  int extra = lead < 0x80 ? 0 : lead < 0xC0 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : lead < 0xFE ? 5 : -1;
  if (extra < 0 || at + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) return false;
  // The mask keeps the payload bits of the lead byte, and each further byte adds six. For E5 B3
  // AF, extra is 2: 5, then 0x173, then 0x5CEF.
  char32_t c = extra == 0 ? lead : static_cast<char32_t>(lead & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[at + static_cast<size_t>(k)]);
    if ((b >> 6) != 2) return false;
    c = (c << 6) | (b & 0x3F);
  }
  // The position moves only on success; a malformed sequence leaves both at and out as they were.
  at += static_cast<size_t>(extra) + 1;
  out = c;
  return true;
}

// A recursive descent over the value; depth is bounded so that no stored
// value can exhaust the stack.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  // Parses one value at the current position, calling itself for list items. On false, out may be
  // partly filled and must be discarded.
  bool read(Node& out, int depth = 0) {
    if (depth > 64) return false;
    skip_blanks();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '(') {
      ++at_;
      out.kind = Node::kList;
      while (true) {
        skip_blanks();
        if (at_ >= s_.size()) return false;
        if (s_[at_] == ')') {
          ++at_;
          return true;
        }
        Node item;
        if (!read(item, depth + 1)) return false;
        out.items.push_back(std::move(item));
      }
    }
    // The list loop takes its own closing parentheses, so one met here has no opening partner.
    if (c == ')') return false;
    if (c == '?') {
      ++at_;
      // A backslash after the question mark escapes the character, which lets a parenthesis stand
      // as a literal.
      if (at_ < s_.size() && s_[at_] == '\\') ++at_;
      if (at_ >= s_.size()) return false;
      out.kind = Node::kChar;
      return decode_extended(s_, at_, out.code_point);
    }
    if (c == '"') {
      ++at_;
      out.kind = Node::kString;
      while (at_ < s_.size() && s_[at_] != '"') {
        // Skipping the backslash puts the escaped character into the text, so an escaped quote
        // does not end the string.
        if (s_[at_] == '\\' && at_ + 1 < s_.size()) ++at_;
        out.text += s_[at_++];
      }
      if (at_ >= s_.size()) return false;
      ++at_;
      return true;
    }
    const size_t start = at_;
    while (at_ < s_.size() && !is_blank(s_[at_]) && s_[at_] != '(' && s_[at_] != ')') ++at_;
    out.text.assign(s_.substr(start, at_ - start));
    // Only a dot standing alone is a separator; one inside a longer word stays part of the atom.
    out.kind = out.text == "." ? Node::kDot : Node::kAtom;
    return true;
  }
  bool at_end() {
    skip_blanks();
    return at_ >= s_.size();
  }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void skip_blanks() {
    while (at_ < s_.size() && is_blank(s_[at_])) ++at_;
  }
  std::string_view s_;
  size_t at_ = 0;
};

void append_code_point(std::u16string& out, char32_t c) {
  // Values that UTF-16 cannot carry, and zero, become the sign, so a part that cannot be written
  // still fills its place in the sequence.
  if (c > kLastCodePoint || (c >= 0xD800 && c <= 0xDFFF) || c == 0) {
    out += kUnwritablePart;
  } else if (c >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

bool is_description_operator(char32_t c) { return c >= 0x2FF0 && c <= 0x2FFB; }

bool is_atom(const Node& n, std::string_view text) { return n.kind == Node::kAtom && n.text == text; }

// The Unicode code point a list of standard code points names: its (=ucs . N)
// pair, or failing that a (=ucs@… . N) one. 0 when it names none.
char32_t ucs_of(const Node& alist) {
  // Holds the first =ucs@ value while the scan goes on, because a plain =ucs pair wins wherever it
  // stands in the list.
  char32_t found = 0;
  for (const Node& pair : alist.items) {
    if (pair.kind != Node::kList || pair.items.size() != 3 || pair.items[0].kind != Node::kAtom ||
        pair.items[1].kind != Node::kDot || pair.items[2].kind != Node::kAtom)
      continue;
    const std::string& field = pair.items[0].text;
    if (field != "=ucs" && field.rfind("=ucs@", 0) != 0) continue;
    char32_t value = 0;
    for (char d : pair.items[2].text) {
      // Testing value before it is multiplied keeps it within 32 bits, however long the number. A
      // bad digit resets it to 0, and the pair is skipped.
      if (d < '0' || d > '9' || value > kLastCodePoint) {
        value = 0;
        break;
      }
      value = value * 10 + static_cast<char32_t>(d - '0');
    }
    if (value == 0 || value > kLastCodePoint) continue;
    if (field == "=ucs") return value;
    if (!found) found = value;
  }
  return found;
}

bool structure(const Node& node, std::u16string& out, int depth);

// A part of a structure: a character, a nested structure, or a character
// given by its code points in several standards.
bool part(const Node& node, std::u16string& out, int depth) {
  // part and structure each add one to depth, so the limit of 32 allows sixteen structures nested
  // in one another.
  if (depth > 32) return false;
  if (node.kind == Node::kChar) {
    append_code_point(out, node.code_point);
    return true;
  }
  if (node.kind != Node::kList || node.items.empty()) return false;
  const Node& first = node.items.front();
  if (first.kind == Node::kChar || is_atom(first, "ideographic-structure")) return structure(node, out, depth + 1);
  // Here the structure is wrapped as the first item of a list; the items after it are ignored.
  if (first.kind == Node::kList && !first.items.empty() && is_atom(first.items.front(), "ideographic-structure"))
    return structure(first, out, depth + 1);
  const char32_t c = ucs_of(node);
  // With no Unicode code point, 0x110000 is passed because it lies just past the last valid value,
  // and append_code_point writes the sign for it. The sequence as a whole still succeeds.
  append_code_point(out, c ? c : 0x110000);
  return true;
}

// (?⿰ part part) or (ideographic-structure operator part part).
bool structure(const Node& node, std::u16string& out, int depth) {
  if (node.kind != Node::kList || node.items.size() < 3) return false;
  const Node& first = node.items.front();
  size_t parts = 1;
  char32_t op = 0;
  if (first.kind == Node::kChar) {
    op = first.code_point;
  } else if (is_atom(first, "ideographic-structure") && node.items.size() >= 4 && node.items[1].kind == Node::kList) {
    // The operator is itself a list of code points here: (=ucs . 12273) gives 0x2FF1, which is ⿱.
    // The parts then start at index 2.
    op = ucs_of(node.items[1]);
    parts = 2;
  }
  // Also catches a list in neither form, for which op is still 0.
  if (!is_description_operator(op)) return false;
  // The operator goes before its parts, so nested structures need no brackets in the output.
  append_code_point(out, op);
  for (size_t k = parts; k < node.items.size(); ++k)
    if (!part(node.items[k], out, depth + 1)) return false;
  return true;
}

}  // namespace

std::u16string ids_from_structure(std::string_view value) {
  Reader reader(value);
  Node root;
  // Anything left after the first value makes the whole value unreadable, not just its tail.
  if (!reader.read(root) || !reader.at_end()) return {};
  std::u16string out;
  if (!structure(root, out, 0)) return {};
  return out;
}

std::map<char32_t, std::u16string> read_chise_structures(const std::string& path, std::string* error) {
  std::map<char32_t, std::u16string> out;
  DB* raw = nullptr;
  if (db_create(&raw, nullptr, 0) != 0 || !raw) {
    if (error) *error = "cannot make a Berkeley DB handle";
    return out;
  }
  // Berkeley DB wants the handle closed even when open fails, so it is owned before open is
  // called.
  std::unique_ptr<DB, void (*)(DB*)> db(raw, [](DB* d) { d->close(d, 0); });
  if (const int status = db->open(db.get(), nullptr, path.c_str(), nullptr, DB_UNKNOWN, DB_RDONLY, 0); status != 0) {
    if (error) *error = path + ": " + db_strerror(status);
    return out;
  }
  DBC* raw_cursor = nullptr;
  if (db->cursor(db.get(), nullptr, &raw_cursor, 0) != 0 || !raw_cursor) {
    if (error) *error = path + ": cannot walk the table";
    return out;
  }
  // Declared after db and so destroyed before it: a cursor must be closed before its database.
  std::unique_ptr<DBC, void (*)(DBC*)> cursor(raw_cursor, [](DBC* c) { c->close(c); });
  DBT key, value;
  // Berkeley DB requires these structures to be zeroed before use. With no flags set, the returned
  // bytes belong to the library and last only until the next call on the cursor, so each pass
  // builds its own string.
  std::memset(&key, 0, sizeof key);
  std::memset(&value, 0, sizeof value);
  while (cursor->get(cursor.get(), &key, &value, DB_NEXT) == 0) {
    // A key is the character itself as a literal: "?" and its bytes.
    const std::string_view k(static_cast<const char*>(key.data), key.size);
    if (k.size() < 2 || k[0] != '?') continue;
    size_t at = 1;
    char32_t c = 0;
    // The key must be exactly one character, with no bytes left over. CHISE's own characters
    // beyond Unicode are skipped as entries, though they may occur as parts.
    if (!decode_extended(k, at, c) || at != k.size() || c > kLastCodePoint) continue;
    std::u16string ids = ids_from_structure(std::string_view(static_cast<const char*>(value.data), value.size));
    if (!ids.empty()) out.emplace(c, std::move(ids));
  }
  return out;
}

}  // namespace corvel
