/*
 * Writes a query tree back out in the query language, and answers two questions about the tree:
 * whether it needs line or paragraph boundaries, and which terms stand under a NOT. Printing
 * recurses from the root, one function writing a node and another deciding whether it needs
 * parentheses as an operand.
 */
#include "query/query_ast.h"

#include <string>

#include "query/text_join.h"

namespace corvel {
namespace {

std::u16string operator_text(const QueryNode& n) {
  switch (n.op) {
    case QueryOp::kNear: return joined({u"NEAR/", decimal_text(n.distance)});
    case QueryOp::kBefore: return joined({u"BEFORE/", decimal_text(n.distance)});
    // A distance of 1 has its own keyword: LINES/1 comes out as LINE, LINES/2 as it stands.
    case QueryOp::kLines: return n.distance == 1 ? std::u16string(u"LINE") : joined({u"LINES/", decimal_text(n.distance)});
    case QueryOp::kStanza: return u"STANZA";
    default: return {};
  }
}

std::u16string unit_text(QueryUnit u) {
  return u == QueryUnit::kLine ? u"WITHIN(line)" : u == QueryUnit::kStanza ? u"WITHIN(stanza)" : u"WITHIN(poem)";
}

// Every group but a term and a negated term goes in parentheses, so the
// header shows how the query was read without the reader knowing the
// precedence.
class Printer {
 public:
  explicit Printer(const Query& q) : q_(q) {}

  std::u16string print(int32_t k) {
    const QueryNode& n = q_.node(k);
    switch (n.op) {
      case QueryOp::kTerm: return q_.term_of(n).shown;
      case QueryOp::kNot: return joined({u"-", child(n.children[0])});
      case QueryOp::kOr: return listed(n, u" | ");
      case QueryOp::kAnd: {
        const std::u16string s = listed(n, u" & ");
        // The whole text is the default unit and is left out; a conjunction within a line prints
        // as "明月 & 故鄉 WITHIN(line)".
        return n.within == QueryUnit::kPoem ? s : joined({s, u" ", unit_text(n.within)});
      }
      default: return joined({child(n.children[0]), u" ", operator_text(n), u" ", child(n.children[1])});
    }
  }

 private:
  std::u16string listed(const QueryNode& n, std::u16string_view op) {
    std::u16string s;
    for (size_t c = 0; c < n.children.size(); ++c) {
      if (c > 0) s += op;
      s += child(n.children[c]);
    }
    return s;
  }
  std::u16string child(int32_t k) {
    const QueryNode& n = q_.node(k);
    // The root never comes through here, so the outermost group has no parentheses, while a chain
    // prints as "(A NEAR/5 B) NEAR/3 C".
    if (n.op == QueryOp::kTerm || n.op == QueryOp::kNot) return print(k);
    return joined({u"(", print(k), u")"});
  }
  const Query& q_;
};

}  // namespace

bool Query::needs_boundaries() const {
  for (const QueryNode& n : nodes)
    if (n.op == QueryOp::kLines || n.op == QueryOp::kStanza || (n.op == QueryOp::kAnd && n.within != QueryUnit::kPoem))
      return true;
  return false;
}

std::vector<bool> Query::negated_terms() const {
  std::vector<bool> negated(terms.size(), false);
  if (root < 0) return negated;
  // Down from the root, a NOT marking all below it.
  std::vector<std::pair<int32_t, bool>> stack{{root, false}};
  // The flag travels down with each node, so a NOT over a group reaches all its terms: "江 -(春 |
  // 風)" gives false, true, true. Order of visiting does not matter, since the flag is settled when
  // a node is pushed.
  while (!stack.empty()) {
    const auto [k, below_not] = stack.back();
    stack.pop_back();
    const QueryNode& n = node(k);
    if (n.op == QueryOp::kTerm) negated[static_cast<size_t>(n.term)] = below_not;
    for (int32_t c : n.children) stack.push_back({c, below_not || n.op == QueryOp::kNot});
  }
  return negated;
}

std::u16string query_text(const Query& query) {
  if (query.empty()) return {};
  return Printer(query).print(query.root);
}

}  // namespace corvel
