#pragma once
// The language of 組合檢索, and its parser: a hand-written recursive descent
// over the typed text that gives a Query (query_ast.h) or the first error,
// with the place it was found.
//
// Grammar (EBNF; juxtaposition is AND; keywords in any case; the
// full-width forms of ( ) | & + - " and the quotes “ ” are the same
// symbols; blanks are spaces, tabs and the ideographic space):
//
//   query       = conjunction , [ within ] ;
//   conjunction = disjunction , { [ and-op ] , disjunction } ;
//   and-op      = "&" | "+" | "AND" ;
//   disjunction = proximity , { or-op , proximity } ;
//   or-op       = "|" | "," | "OR" ;
//   proximity   = unary , { prox-op , unary } ;          (* left to right *)
//   prox-op     = "NEAR/" , n | "BEFORE/" , n | "LINE" | "LINES/" , n
//               | "STANZA" | loose-star ;                 (* loose-star: BEFORE/30 *)
//   unary       = not-op , unary | primary ;
//   not-op      = "-" | "!" | "NOT" ;
//   primary     = term | '"' , { any character but '"' } , '"'
//               | "(" , conjunction , [ within ] , ")" ;
//   within      = "WITHIN(" , ( "poem" | "stanza" | "line" ) , ")" ;
//   term        = char , { { wildcard } , char } ;
//   wildcard    = "?" | tight-star ;
//   char        = a composition group "[...]" or any character that is not
//                 a blank, an ASCII letter or digit or one of ( ) | & + - ! , " ? * ;
//   n           = digit , { digit } ;
//
// So OR binds tighter than AND ("明月 故鄉|故園" is 明月 and either), a
// proximity operator tighter than OR, a NOT tightest. A term is a phrase,
// normalised as the phrase search normalises it (folded; what is not in the
// search alphabet dropped); a quoted term is a phrase too, in which only
// "?" and "*" keep a meaning. "?" is one unit of any kind, "*" up to
// kMaxStarUnits units.
//
// The two dialects users bring: the one whose "+" joins, "*" orders (B
// within 30 characters after A) and "," offers a choice, and the one of
// NEAR/n, "|" and !"B". Where they meet ours:
//  - "*" is ours inside a term: a tight star, with a character (or another
//    wildcard) directly on both sides, is the wildcard; a loose star, with a
//    blank or an operator on a side, is the dialect's before (BEFORE/30).
//    "明月*故鄉" is one term; "明月 * 故鄉" two terms in order.
//  - "+" and "&" both join (in one text), as juxtaposition does.
//  - "," is OR; the Chinese comma "，" is punctuation inside a term and
//    dropped as the phrase search drops it, so a pasted line stays a phrase.
//  - "!" is NOT whether a quote follows or not; "-" inside a term ends the
//    term ("明月-故鄉" is 明月 and not 故鄉); both keep their meaning inside
//    a composition group, which is copied through whole.
//  - OR binding tighter than AND is the second dialect's rule and ours.
//
// Where NOT may stand: as an operand of a conjunction that has a positive
// operand (the texts, or the units, that hold the positive ones and not
// the negative one), or as one side of a proximity operator whose other
// side is positive (the other side's spans that have no such neighbour:
// "春風 LINE -楊柳"). Anywhere else, or with no positive term at all, the
// query is refused ("至少需要一個肯定詞").
//
// Bounds, each refused with its place rather than searched: the limits
// below, a wildcard at a term's edge or a term of wildcards only (it would
// match everywhere), NEAR/0 and BEFORE/0 (write the phrase), a distance
// past its limit, unbalanced parentheses or quotes, an operator without
// its operand, an unknown word.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "query/query_ast.h"

namespace corvel {

inline constexpr uint32_t kMaxQueryLength = 100000;  // code units typed
inline constexpr uint32_t kMaxQueryTerms = 64;       // terms in a query
inline constexpr uint32_t kMaxAlternatives = 32;     // operands of one chain of ORs
inline constexpr uint32_t kMaxQueryDepth = 32;       // parentheses and NOTs within each other
inline constexpr uint32_t kMaxWildcards = 4;         // "?" and "*" in one term
inline constexpr uint32_t kMaxStarUnits = 4;         // what one "*" stands for at most
inline constexpr uint32_t kMaxTermUnits = 200;       // a term's longest occurrence
inline constexpr uint32_t kMaxCharacterDistance = 1000;  // NEAR/n, BEFORE/n
inline constexpr uint32_t kMaxLineDistance = 100;        // LINES/n
inline constexpr uint32_t kLooseStarDistance = 30;       // "A * B" is A BEFORE/30 B

struct QueryError {
  uint32_t position = 0;  // code units into the typed text
  uint32_t length = 0;    // of what it is about (at least 1 when the text is not empty there)
  std::u16string message;
};

struct ParsedQuery {
  std::optional<Query> query;  // set when it parsed
  QueryError error;            // otherwise
};

ParsedQuery parse_query(std::u16string_view typed);

// The language in a few lines: the search box's tool tip.
std::u16string query_language_summary();

}  // namespace corvel
