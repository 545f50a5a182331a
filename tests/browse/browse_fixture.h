#pragma once
// A small corpus for the browsing tests, written into a temporary folder:
// the catalogue with its book text files and indexes, and the author
// directory with its author table.
//
// Catalogue (dictionary part mode, so the first text opens after the fill):
//   part 0 "Veltar": book 0 "甲經", part 1 "寶積部"
//     book 0 "甲經":  line 0 "C001明月經" (part 1), line 1 "第二品" (part 2)
//     part 1:         book 1 "乙經", book 2 "丙经" (simplified, first volume missing)
//     book 1 "乙經":  line 2 "C002春風經" (part 1)
//     book 2 "丙经":  line 3 "C003道德經" (part 1) with its child line 4 "下卷" (part 2)
// Author directory: five lines whose column 2 names their catalogue line;
// dynasties 唐 (玄奘 and the two names of the first alias pair) and 宋 (法真,
// 法眞); line 4's author value holds a small-size run ("¤u疏§u").
#include <filesystem>
#include <string>
#include <unistd.h>

#include "corpus/catalogue/dir_base.h"
#include "tools/index_build.h"
#include "corpus/catalogue/catalogue_writer.h"
#include "corpus/texts/text_writers.h"

namespace corvel::browse_test {

namespace fs = std::filesystem;

inline fs::path make_temp_folder(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("corvel-browse-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

inline writers::LineRecord line(std::u16string title, std::u16string author, std::u16string part,
                                std::vector<writers::Child> children = {}) {
  writers::LineRecord l;
  l.children = std::move(children);
  l.name = title;
  l.values = {title, author, part, u""};
  l.text_number = 0;
  return l;
}

// Writes the folder and builds the indexes; false when anything failed.
inline bool write_corpus(const fs::path& dir) {
  using writers::Child;
  constexpr uint32_t kLine = 0, kBook = 1, kPart = 2;
  writers::CatalogueRecord c;
  c.kind = 1;
  c.part_mode = 2;
  c.title = c.name = u"Veltar";
  c.columns = {u"經名", u"著者", u"卷", u"備"};
  c.title_column = 0;
  c.author_column = 1;
  c.number_column = 2;
  c.parts = {{{{kBook, 0}, {kPart, 1}}, u"Veltar"}, {{{kBook, 1}, {kBook, 2}}, u"寶積部"}};
  writers::BookRecord a, b, d;
  a.name = u"甲經";
  a.children = {{kLine, 0}, {kLine, 1}};
  b.name = u"乙經";
  b.children = {{kLine, 2}};
  d.name = u"丙经";
  d.children = {{kLine, 3}};
  d.entries[0].missing = true;
  c.books = {a, b, d};
  c.lines = {line(u"C001明月經", u"", u"1"), line(u"第二品", u"", u"2"), line(u"C002春風經", u"", u"1"),
             line(u"C003道德經", u"", u"1", {{kLine, 4}}), line(u"下卷", u"", u"2")};
  c.lines[0].book_index = c.lines[1].book_index = 0;
  c.lines[2].book_index = 1;
  c.lines[3].book_index = c.lines[4].book_index = 2;
  const std::string folder = dir.string();
  if (!writers::write_catalogue(folder + "/Veltar.sdc", c)) return false;
  if (!writers::write_text_store(folder + "/Veltar.sdt", {})) return false;
  if (!writers::write_book_text(folder + "/甲經.sdt",
                                {10003,
                                 {{u"1", u"¤L0001a01¤L明月照大江明月"}, {u"2", u"¤L0001b01¤L道德春風明月"}},
                                 u"甲經"}))
    return false;
  if (!writers::write_book_text(folder + "/乙經.sdt", {10003, {{u"1", u"春風又明月道"}}, u"乙經"})) return false;
  if (!writers::write_book_text(folder + "/丙经.sdt", {10003, {{u"1", u"道德經曰道可道"}, {u"2", u"下卷道德"}}, u"丙经"}))
    return false;

  writers::CatalogueRecord au;
  au.title = au.name = u"Veltar著者";
  au.columns = {u"經名", u"著者", u"行號", u"備"};
  au.title_column = 0;
  au.author_column = 1;
  au.parts = {{{{kBook, 0}}, u"Veltar著者"}};
  writers::BookRecord all;
  all.name = u"經名著者表";
  all.children = {{kLine, 0}, {kLine, 1}, {kLine, 2}, {kLine, 3}, {kLine, 4}};
  au.books = {all};
  const AuthorAliasMap alias_map;
  const AuthorAlias& pair = alias_map.entries().front();
  au.lines = {line(u"明月經", u"【唐】玄奘譯", u"0"), line(u"春風經", u"【唐】" + pair.first + u"撰", u"2"),
              line(u"道德經", u"【宋】法眞註", u"3"), line(u"月燈經", u"【唐】" + pair.second + u"撰", u"1"),
              line(u"下卷", u"【宋】法真註¤u疏§u", u"4")};
  for (auto& l : au.lines) l.book_index = 0;
  au.authors = {{u"唐", {{u"玄奘", {{kLine, 0}}}, {pair.first, {{kLine, 1}}}, {pair.second, {{kLine, 3}}}}},
                {u"宋", {{u"法真", {{kLine, 4}}}, {u"法眞", {{kLine, 2}}}}}};
  if (!writers::write_catalogue(folder + "/VeltarAuthor.sdd", au)) return false;

  DirBase corpus, authors;
  if (!corpus.open(folder + "/Veltar.sdc") || !authors.open(folder + "/VeltarAuthor.sdd")) return false;
  return build_catalogue_indexes(corpus) && build_catalogue_indexes(authors);
}

}  // namespace corvel::browse_test
