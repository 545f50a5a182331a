/*
 * Turns the typed query into a tree in two passes: a lexer cuts the text into tokens, then a
 * recursive-descent parser builds nodes from them and checks where negation stands. Positions are
 * code units of the typed text throughout, so an error can point at what was typed. The first
 * error throws out of either pass and is caught in parse_query, which returns it in place of a
 * query. Terms stay as raw characters in the tokens and are normalised only when the parser makes
 * them into query terms.
 */
#include "query/query_parser.h"

#include <algorithm>
#include <string>
#include <vector>

#include "query/text_join.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"

namespace corvel {
namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\u3000'; }
bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The full-width forms that mean what their ASCII forms mean.
char16_t symbol_of(char16_t c) {
  // Both curly quotes become the plain one, so any of the quote forms can open a quoted term and
  // any other can close it.
  switch (c) {
    case u'（': return u'(';
    case u'）': return u')';
    case u'｜': return u'|';
    case u'＆': return u'&';
    case u'＋': return u'+';
    case u'－': return u'-';
    case u'＂': case u'“': case u'”': return u'"';
    default: return c;
  }
}

bool is_operator_symbol(char16_t c) {
  switch (c) {
    case u'(': case u')': case u'|': case u'&': case u'+': case u'-': case u'!': case u',': case u'"': return true;
    default: return false;
  }
}

// A character that can stand in a term (the wildcards aside).
bool is_term_char(char16_t raw) {
  // Folded first, so a full-width operator ends a term just as its ASCII form does.
  const char16_t c = symbol_of(raw);
  if (is_blank(c) || is_operator_symbol(c) || c == u'?' || c == u'*') return false;
  // Of ASCII only the brackets of a composition group: letters and digits
  // belong to operators, and other punctuation means nothing here.
  if (c < 0x80) return c == u'[' || c == u']';
  return true;
}

enum class Tok : uint8_t { kTerm, kOpen, kClose, kAnd, kOr, kNot, kProximity, kWithin, kEnd };

// A gap belongs to the characters after it: "江?月" gives 江 with no gap, then 月 with a gap of 1 to
// 1.
struct RawPiece {
  std::u16string raw;  // the literal characters as typed
  uint32_t min_gap = 0, max_gap = 0;
  uint32_t gap_position = 0;  // where its wildcards were typed
  uint32_t wildcards = 0;
};

struct Token {
  Tok kind = Tok::kEnd;
  uint32_t position = 0, length = 0;
  // kTerm
  std::vector<RawPiece> pieces;
  std::u16string shown;
  uint32_t wildcard_count = 0;
  uint32_t trailing_gap_position = UINT32_MAX;  // a wildcard after the last character
  // kProximity
  QueryOp op = QueryOp::kNear;
  uint32_t distance = 0;
  // kWithin
  QueryUnit unit = QueryUnit::kPoem;
};

// Carries the error up through the recursion; thrown by fail() and caught in parse_query.
class Failure {
 public:
  QueryError error;
};

// Being noreturn, it lets functions and switch cases end in a call to it without a return value.
[[noreturn]] void fail(uint32_t position, uint32_t length, std::u16string message) {
  throw Failure{QueryError{position, length, std::move(message)}};
}

std::u16string quoted(std::u16string_view s) { return joined({u"「", s, u"」"}); }

// Holds a view, so the typed text must outlive the lexer. Symbols are compared through at(), which
// folds full-width forms, while the characters kept for a term are copied from the text unfolded.
class Lexer {
 public:
  explicit Lexer(std::u16string_view s) : s_(s) {}

  std::vector<Token> tokens() {
    std::vector<Token> out;
    while (true) {
      while (at_ < s_.size() && is_blank(s_[at_])) ++at_;
      if (at_ >= s_.size()) break;
      out.push_back(next());
    }
    // The closing token has no length and stands at the end of the text. The parser relies on it:
    // it is never taken, so looking at the current token always finds one.
    Token end;
    end.kind = Tok::kEnd;
    end.position = static_cast<uint32_t>(s_.size());
    out.push_back(end);
    return out;
  }

 private:
  // Past the end it gives a null character, which equals no symbol, so lookahead needs no length
  // check of its own.
  char16_t at(size_t k) const { return k < s_.size() ? symbol_of(s_[k]) : u'\0'; }
  uint32_t pos() const { return static_cast<uint32_t>(at_); }

  Token simple(Tok kind, size_t length) {
    Token t;
    t.kind = kind;
    t.position = pos();
    t.length = static_cast<uint32_t>(length);
    at_ += length;
    return t;
  }

  Token next() {
    const char16_t c = at(at_);
    switch (c) {
      case u'(': return simple(Tok::kOpen, 1);
      case u')': return simple(Tok::kClose, 1);
      case u'&': case u'+': return simple(Tok::kAnd, 1);
      case u'|': case u',': return simple(Tok::kOr, 1);
      case u'-': case u'!': return simple(Tok::kNot, 1);
      case u'"': return quoted_term();
      case u'*': {
        // A star that does not stand between two characters of a term.
        Token t = simple(Tok::kProximity, 1);
        t.op = QueryOp::kBefore;
        t.distance = kLooseStarDistance;
        return t;
      }
      default: break;
    }
    if (is_ascii_letter(c)) return word();
    if (is_digit(c)) {
      size_t end = at_;
      while (end < s_.size() && is_digit(s_[end])) ++end;
      fail(pos(), static_cast<uint32_t>(end - at_), u"數字只能跟在 NEAR/、BEFORE/、LINES/ 後面");
    }
    // This check also guarantees progress: whatever passes it is something term() takes at least
    // one character of, so the loop in tokens() cannot stand still.
    if (c < 0x80 && c != u'[' && c != u'?' && !is_term_char(c)) {
      fail(pos(), 1, quoted(s_.substr(at_, 1)) + u"在檢索式裡沒有意思");
    }
    return term();
  }

  // A composition group at k: "[" to the next "]" when no "[" comes first
  // and the "]" does not follow at once (the index unit's rule); 0 when
  // there is none there.
  size_t group_length(size_t k) const {
    // For "[ab]" at 0 the next bracket is at 3 and the length is 4. "[]" gives 0, and in "[a[b]"
    // only the inner bracket at 2 starts a group, of length 3.
    if (s_[k] != u'[') return 0;
    const size_t next = s_.find_first_of(u"[]", k + 1);
    if (next == std::u16string_view::npos || s_[next] != u']' || next == k + 1) return 0;
    return next + 1 - k;
  }

  void add_wildcard(Token& t, std::vector<RawPiece>& pieces, RawPiece& current, char16_t w, uint32_t where) {
    // A wildcard after literal characters closes their piece; one following another wildcard
    // widens the same gap, so "?*" allows from 1 to 1 + kMaxStarUnits units. At the very start an
    // empty piece is pushed, which keeps the gap off the first piece and lets the parser refuse it
    // with its position.
    if (!current.raw.empty() || pieces.empty()) {
      pieces.push_back(std::move(current));
      current = RawPiece();
    }
    if (current.wildcards == 0) current.gap_position = where;
    ++current.wildcards;
    ++t.wildcard_count;
    if (w == u'?') {
      current.min_gap += 1;
      current.max_gap += 1;
    } else {
      current.max_gap += kMaxStarUnits;
    }
    t.shown.push_back(w);
    if (t.wildcard_count > kMaxWildcards)
      fail(where, 1, joined({u"一個詞最多 ", decimal_text(kMaxWildcards), u" 個萬用字元（? 和 *）"}));
  }

  // Closes a term's pieces: the first piece is the run before any
  // wildcard (it may be empty, for a term that begins with one).
  void finish_term(Token& t, std::vector<RawPiece>& pieces, RawPiece& current) {
    // After a trailing wildcard this piece has a gap but no characters, and the parser refuses it.
    // The length is taken from the current position, so the caller must already have moved past
    // the whole term.
    pieces.push_back(std::move(current));
    t.pieces = std::move(pieces);
    t.length = pos() - t.position;
  }

  Token term() {
    Token t;
    t.kind = Tok::kTerm;
    t.position = pos();
    std::vector<RawPiece> pieces;
    RawPiece current;
    while (at_ < s_.size()) {
      const char16_t c = at(at_);
      // Tested before anything else, so a group is taken whole, even when it holds characters that
      // would otherwise end the term.
      if (const size_t group = group_length(at_)) {
        current.raw.append(s_.substr(at_, group));
        t.shown.append(reduce_to_search_alphabet(s_.substr(at_, group)));
        at_ += group;
        continue;
      }
      // A star that is not tight falls through and ends the term, and the next token starts at it
      // as an operator. So "江*月" is one term, while "江* 月" is 江, an operator and 月.
      if (c == u'?' || (c == u'*' && tight_star(at_))) {
        add_wildcard(t, pieces, current, c, pos());
        ++at_;
        continue;
      }
      if (!is_term_char(s_[at_])) break;
      current.raw.push_back(s_[at_]);
      t.shown.append(reduce_to_search_alphabet(s_.substr(at_, 1)));
      ++at_;
    }
    finish_term(t, pieces, current);
    return t;
  }

  // A star with a character of a term, or a wildcard, on both sides: the
  // wildcard. (The scan is in a term, so the left side holds.)
  bool tight_star(size_t k) const {
    // With nothing after it the star becomes an operator, and the parser then reports that its
    // operand is missing.
    if (k + 1 >= s_.size()) return false;
    const char16_t next = at(k + 1);
    return next == u'?' || next == u'*' || is_term_char(s_[k + 1]) || group_length(k + 1) > 0;
  }

  Token quoted_term() {
    Token t;
    t.kind = Tok::kTerm;
    t.position = pos();
    const size_t open = at_;
    ++at_;
    std::vector<RawPiece> pieces;
    RawPiece current;
    while (at_ < s_.size() && at(at_) != u'"') {
      // Read unfolded, with no test for term characters: blanks, letters and operator symbols
      // between the quotes belong to the term. A star here is a wildcard whatever stands next to
      // it.
      const char16_t c = s_[at_];
      if (const size_t group = group_length(at_)) {
        current.raw.append(s_.substr(at_, group));
        t.shown.append(reduce_to_search_alphabet(s_.substr(at_, group)));
        at_ += group;
        continue;
      }
      if (c == u'?' || c == u'*') {
        add_wildcard(t, pieces, current, c, pos());
      } else {
        current.raw.push_back(c);
        t.shown.append(reduce_to_search_alphabet(s_.substr(at_, 1)));
      }
      ++at_;
    }
    if (at_ >= s_.size()) fail(static_cast<uint32_t>(open), 1, u"引號沒有收尾：少了一個「\"」");
    // Steps over the closing quote before the term is finished, so the token's length covers both
    // quotes.
    ++at_;
    finish_term(t, pieces, current);
    return t;
  }

  // A number right after a "/" of the keyword that ends at k.
  uint32_t distance_after(size_t k, std::u16string_view keyword, uint32_t start, uint32_t limit,
                          std::u16string_view what) {
    if (at(k) != u'/' || !is_digit(at(k + 1)))
      fail(start, static_cast<uint32_t>(k - start), joined({keyword, u" 後面要寫 /n（", what, u"）：如 ", keyword, u"/5"}));
    size_t end = k + 1;
    uint64_t n = 0;
    while (end < s_.size() && is_digit(s_[end])) {
      // Capped so that a long run of digits cannot overflow. The cap lies above any 32-bit limit,
      // so a capped number is still refused as too large below.
      n = std::min<uint64_t>(n * 10 + (s_[end] - u'0'), uint64_t{1} << 40);
      ++end;
    }
    at_ = end;
    const uint32_t length = static_cast<uint32_t>(end - start);
    const std::u16string written(s_.substr(start, length));
    if (n == 0)
      fail(start, length,
           joined({written, u"：距離至少是 1", keyword == u"LINES" ? u"（同一句請寫 LINE）" : u"（相連的字請寫成一個詞）"}));
    if (n > limit) fail(start, length, joined({written, u"：距離最多是 ", decimal_text(limit)}));
    return static_cast<uint32_t>(n);
  }

  Token word() {
    const uint32_t start = pos();
    size_t end = at_;
    while (end < s_.size() && is_ascii_letter(s_[end])) ++end;
    // Takes the whole run of letters, so "ANDY" is an unknown word and not AND followed by
    // something. Letters also end a term, so "明月AND故鄉" needs no blanks around the operator.
    std::u16string upper(s_.substr(at_, end - at_));
    for (char16_t& c : upper)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    Token t;
    t.position = start;
    auto done = [&](Tok kind) {
      t.kind = kind;
      // Moves past the keyword only if nothing has gone further. After "NEAR/5" the position is
      // already behind the digit, at 6 with the keyword ending at 4, and must not be pulled back.
      if (at_ < end) at_ = end;
      t.length = pos() - start;
      return t;
    };
    if (upper == u"AND") return done(Tok::kAnd);
    if (upper == u"OR") return done(Tok::kOr);
    if (upper == u"NOT") return done(Tok::kNot);
    if (upper == u"NEAR" || upper == u"BEFORE") {
      t.op = upper == u"NEAR" ? QueryOp::kNear : QueryOp::kBefore;
      t.distance = distance_after(end, upper, start, kMaxCharacterDistance, u"幾個字之內");
      return done(Tok::kProximity);
    }
    if (upper == u"LINES") {
      t.op = QueryOp::kLines;
      t.distance = distance_after(end, upper, start, kMaxLineDistance, u"幾句之內");
      return done(Tok::kProximity);
    }
    if (upper == u"LINE" || upper == u"STANZA") {
      if (at(end) == u'/')
        fail(start, static_cast<uint32_t>(end + 1 - start),
             joined({upper, u" 不帶數字", upper == u"LINE" ? u"：幾句之內請寫 LINES/n" : u""}));
      // LINE is stored as a line distance of 1, so it makes the same kind of node as LINES/1.
      t.op = upper == u"LINE" ? QueryOp::kLines : QueryOp::kStanza;
      t.distance = 1;
      return done(Tok::kProximity);
    }
    if (upper == u"WITHIN") {
      size_t k = end;
      auto refuse = [&] {
        fail(start, static_cast<uint32_t>(std::max(k, end) - start), u"請寫 WITHIN(poem)、WITHIN(stanza) 或 WITHIN(line)");
      };
      // The bracket must follow the keyword at once, though blanks are accepted inside it:
      // "WITHIN( line )" is read and "WITHIN (line)" is refused.
      if (at(k) != u'(') refuse();
      ++k;
      while (k < s_.size() && is_blank(s_[k])) ++k;
      size_t word_end = k;
      while (word_end < s_.size() && is_ascii_letter(s_[word_end])) ++word_end;
      std::u16string unit(s_.substr(k, word_end - k));
      for (char16_t& c : unit)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      k = word_end;
      while (k < s_.size() && is_blank(s_[k])) ++k;
      if (at(k) != u')') refuse();
      ++k;
      if (unit == u"poem") t.unit = QueryUnit::kPoem;
      else if (unit == u"stanza") t.unit = QueryUnit::kStanza;
      else if (unit == u"line") t.unit = QueryUnit::kLine;
      else refuse();
      at_ = k;
      return done(Tok::kWithin);
    }
    fail(start, static_cast<uint32_t>(end - start),
         joined({u"不認得", quoted(s_.substr(at_, end - at_)),
                 u"：運算子是 AND OR NOT NEAR/n BEFORE/n LINE LINES/n STANZA WITHIN()"}));
  }

  std::u16string_view s_;
  size_t at_ = 0;
};

// One method for each level of binding, from loosest to tightest: conjunction, disjunction,
// proximity, unary, primary. So "A | B C" reads as (A | B) & C. Nodes are added after their
// operands, so a child's index is always lower than its parent's.
class Parser {
 public:
  Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Query parse() {
    const int32_t top = conjunction();
    // A conjunction stops at the first token it cannot continue with. Here that is an unmatched
    // bracket, the end, or something typed after a WITHIN, and only the end is accepted.
    if (peek().kind == Tok::kClose) fail(peek().position, 1, u"多了一個右括號「)」");
    if (peek().kind != Tok::kEnd) fail(peek().position, peek().length, u"WITHIN(...) 要放在一組條件的最後");
    query_.root = top;
    // The parent given for the root is a mere placeholder, matching none of the tests on the
    // parent. The query is then moved out, so a parser serves for one parse.
    validate(top, QueryOp::kTerm, true);
    return std::move(query_);
  }

 private:
  const Token& peek() const { return tokens_[at_]; }
  // The tokens do not change while parsing, so a reference returned here stays good through later
  // calls.
  Token& take() { return tokens_[at_++]; }

  static bool starts_operand(const Token& t) {
    return t.kind == Tok::kTerm || t.kind == Tok::kOpen || t.kind == Tok::kNot;
  }

  int32_t add(QueryNode n) {
    query_.nodes.push_back(std::move(n));
    return static_cast<int32_t>(query_.nodes.size() - 1);
  }
  // The reference is good only until the next add(), which may move the nodes; use it before
  // adding or look the node up again.
  QueryNode& node(int32_t k) { return query_.nodes[static_cast<size_t>(k)]; }

  std::u16string op_name(const Token& t) const {
    switch (t.kind) {
      case Tok::kAnd: return u"「&」";
      case Tok::kOr: return u"「|」";
      case Tok::kNot: return u"「-」";
      default: return u"運算子";
    }
  }

  // An operand must follow the operator just taken.
  void need_operand(const Token& op) {
    // Checked right after the operator is taken, so the error marks the operator that lacks an
    // operand: in "A & | B" that is the "&".
    if (starts_operand(peek())) return;
    const std::u16string name = op.kind == Tok::kProximity ? u"運算子" : op_name(op);
    fail(op.position, op.length, name + u"後面少了詞");
  }

  // conjunction [within]: the operands of juxtaposition, "&", "+" and AND;
  // a conjunction of one operand is that operand. A conjunction in the text
  // as a whole is taken into the one it stands in, whatever that one's
  // unit: "(明月 故鄉) WITHIN(line)" asks for both in one line, as
  // "明月 故鄉 WITHIN(line)" does, not for a line holding either of the
  // poem-wide pair. One of the same unit is taken in too.
  int32_t conjunction() {
    std::vector<int32_t> operands;
    const uint32_t first = peek().position;
    operands.push_back(disjunction());
    while (true) {
      const Token& t = peek();
      if (t.kind == Tok::kAnd) {
        const Token& op = take();
        need_operand(op);
        operands.push_back(disjunction());
      } else if (starts_operand(t)) {
        operands.push_back(disjunction());
      } else {
        break;
      }
    }
    QueryUnit unit = QueryUnit::kPoem;
    if (peek().kind == Tok::kWithin) unit = take().unit;
    // One operand with a unit of its own still needs a node to hold that unit. For "(明月 故鄉)
    // WITHIN(line)" the inner conjunction is the single operand, and its two terms become the
    // children of the new line-wide node.
    if (operands.size() == 1 && unit == QueryUnit::kPoem) return operands.front();
    QueryNode n;
    n.op = QueryOp::kAnd;
    n.within = unit;
    n.position = first;
    // Reaches to the end of the last token taken, so a closing bracket or WITHIN is included.
    n.length = tokens_[at_ - 1].position + tokens_[at_ - 1].length - first;
    for (int32_t k : operands) {
      const QueryNode& operand = node(k);
      // The absorbed node stays in the list, though the root no longer leads to it.
      // Query::needs_boundaries looks at every node and still answers rightly, because an absorbed
      // conjunction is either poem-wide or has the same unit as the one absorbing it.
      if (operand.op == QueryOp::kAnd && (operand.within == QueryUnit::kPoem || operand.within == unit))
        n.children.insert(n.children.end(), operand.children.begin(), operand.children.end());
      else
        n.children.push_back(k);
    }
    return add(std::move(n));
  }

  int32_t disjunction() {
    std::vector<int32_t> operands{proximity()};
    uint32_t op_position = 0;
    while (peek().kind == Tok::kOr) {
      const Token& op = take();
      op_position = op.position;
      need_operand(op);
      // Stops a long list before another operand is parsed. The limit is tested again after nested
      // choices are merged, as "(A | B) | C" has two operands here but three children.
      if (operands.size() >= kMaxAlternatives)
        fail(op.position, op.length, joined({u"一組「|」最多 ", decimal_text(kMaxAlternatives), u" 個選項"}));
      operands.push_back(proximity());
    }
    if (operands.size() == 1) return operands.front();
    QueryNode n;
    n.op = QueryOp::kOr;
    n.position = node(operands.front()).position;
    n.length = op_position + 1 - n.position;
    // Nested choices are one choice.
    for (int32_t k : operands) {
      const QueryNode& operand = node(k);
      if (operand.op == QueryOp::kOr) n.children.insert(n.children.end(), operand.children.begin(), operand.children.end());
      else n.children.push_back(k);
    }
    if (n.children.size() > kMaxAlternatives)
      fail(n.position, n.length, joined({u"一組「|」最多 ", decimal_text(kMaxAlternatives), u" 個選項"}));
    return add(std::move(n));
  }

  int32_t proximity() {
    int32_t left = unary();
    // Chains group to the left: "A NEAR/5 B BEFORE/3 C" becomes (A NEAR/5 B) BEFORE/3 C, the node
    // just made serving as the next left operand.
    while (peek().kind == Tok::kProximity) {
      const Token op = take();
      need_operand(op);
      const int32_t right = unary();
      QueryNode n;
      n.op = op.op;
      n.distance = op.distance;
      n.position = op.position;
      n.length = op.length;
      n.children = {left, right};
      left = add(std::move(n));
    }
    return left;
  }

  // Binds tighter than proximity, so "-A NEAR/5 B" negates A alone. A doubled negation is parsed
  // here and refused later by validate().
  int32_t unary() {
    if (peek().kind != Tok::kNot) return primary();
    const Token& op = take();
    need_operand(op);
    enter(op);
    QueryNode n;
    n.op = QueryOp::kNot;
    n.position = op.position;
    n.length = op.length;
    n.children = {unary()};
    --depth_;
    return add(std::move(n));
  }

  void enter(const Token& t) {
    // Counts brackets and negations open at the same time, which bounds the recursion. Each caller
    // lowers the count when its operand is done; after a failure it no longer matters, as the
    // parse is over.
    if (++depth_ > kMaxQueryDepth)
      fail(t.position, t.length, joined({u"括號和否定最多套 ", decimal_text(kMaxQueryDepth), u" 層"}));
  }

  int32_t primary() {
    const Token& t = peek();
    switch (t.kind) {
      case Tok::kTerm: return term(take());
      case Tok::kOpen: {
        const Token& open = take();
        enter(open);
        if (peek().kind == Tok::kClose) fail(open.position, peek().position + 1 - open.position, u"括號裡是空的");
        if (peek().kind == Tok::kEnd) fail(open.position, 1, u"左括號「(」沒有對應的右括號「)」");
        if (!starts_operand(peek())) return primary();  // says what is missing there
        const int32_t inner = conjunction();
        // The inner conjunction ended at something other than its bracket: either the text ran
        // out, and the error marks the opening bracket, or something follows a WITHIN.
        if (peek().kind != Tok::kClose) {
          if (peek().kind == Tok::kEnd) fail(open.position, 1, u"左括號「(」沒有對應的右括號「)」");
          fail(peek().position, peek().length, u"WITHIN(...) 要放在一組條件的最後");
        }
        take();
        --depth_;
        return inner;
      }
      case Tok::kClose: fail(t.position, 1, u"右括號「)」前面少了詞");
      case Tok::kEnd: fail(t.position, 0, u"檢索式到這裡少了詞");
      case Tok::kWithin: fail(t.position, t.length, u"WITHIN(...) 前面少了詞");
      default: fail(t.position, t.length, op_name(t) + u"前面少了詞");
    }
  }

  int32_t term(const Token& t) {
    if (++terms_ > kMaxQueryTerms)
      fail(t.position, t.length, joined({u"一個檢索式最多 ", decimal_text(kMaxQueryTerms), u" 個詞"}));
    QueryTerm term;
    term.shown = t.shown;
    // The gap waiting for the next piece that has something to search for. A piece whose
    // characters normalise to nothing is dropped but its gap is kept: if the middle of "X?Y?Z"
    // vanishes, Z gets a gap of 2 to 2.
    uint32_t min_gap = 0, max_gap = 0, gap_position = 0;
    bool gap_pending = false;
    for (size_t k = 0; k < t.pieces.size(); ++k) {
      const RawPiece& raw = t.pieces[k];
      if (raw.wildcards > 0) {
        // Keeps the place of the first wildcard when gaps are merged, so an error points there.
        if (!gap_pending) gap_position = raw.gap_position;
        gap_pending = true;
        min_gap += raw.min_gap;
        max_gap += raw.max_gap;
      }
      std::u16string units = normalise_query(raw.raw);
      if (units.empty()) continue;
      if (gap_pending && term.pieces.empty())
        fail(gap_position, 1, u"萬用字元（? 和 *）只能放在兩個字之間，不能在詞的開頭");
      TermPiece piece;
      piece.unit_count = static_cast<uint32_t>(unit_count(units));
      piece.units = std::move(units);
      piece.min_gap = min_gap;
      piece.max_gap = max_gap;
      term.pieces.push_back(std::move(piece));
      min_gap = max_gap = 0;
      gap_pending = false;
    }
    // Comes before the test for a trailing wildcard, so a lone "?" is told that it has no definite
    // character, not that its wildcard is misplaced.
    if (term.pieces.empty()) {
      if (t.wildcard_count > 0)
        fail(t.position, t.length, quoted(term.shown) + u"沒有一個確定的字：會對上每一篇，不檢索");
      fail(t.position, t.length, joined({quoted(shown_source(t)), u"中沒有可檢索的漢字"}));
    }
    if (gap_pending) fail(gap_position, 1, u"萬用字元（? 和 *）只能放在兩個字之間，不能在詞的結尾");
    // Measured with each gap at its widest, so stars count in full towards the limit.
    if (term.max_units() > kMaxTermUnits)
      fail(t.position, t.length, joined({u"詞太長：最多 ", decimal_text(kMaxTermUnits), u" 個字"}));
    // Each typed term gets its own entry, even a repeated one, so one occurrence can be negated
    // while another is not.
    query_.terms.push_back(std::move(term));
    QueryNode n;
    n.op = QueryOp::kTerm;
    n.term = static_cast<int32_t>(query_.terms.size() - 1);
    n.position = t.position;
    n.length = t.length;
    return add(std::move(n));
  }

  static std::u16string shown_source(const Token& t) {
    std::u16string s;
    for (const RawPiece& p : t.pieces) s += p.raw;
    return s;
  }

  // Where a NOT may stand, and that every group has a positive operand.
  void validate(int32_t k, QueryOp parent, bool root) {
    // Runs on the finished tree, where merged groups already have their final children, and passes
    // each node's operator down as the parent of the next level.
    const QueryNode& n = node(k);
    switch (n.op) {
      case QueryOp::kTerm: return;
      case QueryOp::kNot: {
        if (root) fail(n.position, n.length, u"至少需要一個肯定詞：只有否定的詞，會對上幾乎每一篇");
        if (parent == QueryOp::kOr)
          fail(n.position, n.length, u"「|」的選項不能是否定詞：要排除請寫在外面，如 (A | B) -C");
        if (parent == QueryOp::kNot) fail(n.position, n.length, u"否定的詞不能再否定");
        validate(n.children[0], QueryOp::kNot, false);
        return;
      }
      case QueryOp::kAnd: {
        const bool positive = std::any_of(n.children.begin(), n.children.end(),
                                          [&](int32_t c) { return node(c).op != QueryOp::kNot; });
        if (!positive) fail(n.position, n.length, u"至少需要一個肯定詞：只有否定的詞，會對上幾乎每一篇");
        break;
      }
      case QueryOp::kOr: break;
      default:
        // One negated side is allowed, so "江 LINE -月" passes and "-江 LINE -月" does not.
        if (node(n.children[0]).op == QueryOp::kNot && node(n.children[1]).op == QueryOp::kNot)
          fail(n.position, n.length, u"至少需要一個肯定詞：運算子兩邊都是否定的詞");
        break;
    }
    for (int32_t c : n.children) validate(c, n.op, false);
  }

  std::vector<Token> tokens_;
  size_t at_ = 0;
  Query query_;
  uint32_t depth_ = 0, terms_ = 0;
};

}  // namespace

// The first piece has no gap, so with one unit to each character "江*月" is at least 2 units long
// and at most 2 + kMaxStarUnits.
uint32_t QueryTerm::min_units() const {
  uint32_t n = 0;
  for (const TermPiece& p : pieces) n += p.min_gap + p.unit_count;
  return n;
}

uint32_t QueryTerm::max_units() const {
  uint32_t n = 0;
  for (const TermPiece& p : pieces) n += p.max_gap + p.unit_count;
  return n;
}

ParsedQuery parse_query(std::u16string_view typed) {
  ParsedQuery out;
  try {
    // Tested before any lexing; the error marks the part beyond the limit. An empty text passes
    // this and is refused by the parser, which finds no term.
    if (typed.size() > kMaxQueryLength)
      fail(kMaxQueryLength, static_cast<uint32_t>(typed.size() - kMaxQueryLength),
           joined({u"檢索式太長：最多 ", decimal_text(kMaxQueryLength), u" 個字元"}));
    Lexer lexer(typed);
    Parser parser(lexer.tokens());
    out.query = parser.parse();
  } catch (const Failure& f) {
    out.error = f.error;
    // An error leaves no query behind, so the caller gets one or the other.
    out.query.reset();
  }
  return out;
}

std::u16string query_language_summary() {
  // The figures for the loose star and the wildcard star are written out here, so this text must
  // be changed along with kLooseStarDistance and kMaxStarUnits.
  return u"組合檢索：\n"
         u"  明月 故鄉　兩詞在同一篇（也可寫 明月 & 故鄉、明月 + 故鄉）\n"
         u"  故鄉 | 故園　任一（也可寫 故鄉 , 故園）\n"
         u"  春風 -楊柳　有春風、沒有楊柳（也可寫 !楊柳）\n"
         u"  白日 NEAR/10 黃河　相距 10 字之內，不論先後\n"
         u"  江 BEFORE/5 月　江在前，5 字之內有月（A * B 即 BEFORE/30）\n"
         u"  江 LINE 月　同一句；LINES/2 兩句之內；STANZA 同一段\n"
         u"  (明月 故鄉) WITHIN(line)　都在同一句；WITHIN(poem) 是預設\n"
         u"  江?月　? 一個字；江*月　* 至多 4 個字（只能在字與字之間）\n"
         u"  括號分組；| 比空格綁得緊，NEAR 等又比 | 緊，- 最緊";
}

}  // namespace corvel
