/*
 * Fills a reader's template with a file and a page, either as one quoted command string or as a
 * list of separate arguments. split_at_placeholders cuts the template around its two placeholders,
 * and both forms work from that cut, so they agree on value order and on when to fall back to the
 * file alone. Outside the CAJ form, the list is made by split_with_holes, which also serves
 * split_windows_command_line. Nothing is kept between calls.
 */
#include "scans/reader_command.h"

namespace corvel {

namespace {

// The pieces are views into the template, valid only while its text lives.
struct PlaceholderSplit {
  bool usable = false;     // both placeholders present
  bool file_first = true;
  std::string_view prefix, middle, suffix;
};

// Takes the first occurrence of each placeholder; a repeat stays in the text as it is.
PlaceholderSplit split_at_placeholders(std::string_view t) {
  PlaceholderSplit s;
  const size_t file_at = t.find(kFilePlaceholder);
  const size_t page_at = t.find(kPagePlaceholder);
  if (file_at == std::string_view::npos || page_at == std::string_view::npos) return s;
  s.usable = true;
  s.file_first = file_at < page_at;
  const size_t first = s.file_first ? file_at : page_at;
  const size_t second = s.file_first ? page_at : file_at;
  s.prefix = t.substr(0, first);
  // The lengths are applied by position, not by kind, so a page-first template relies on both
  // placeholders being equally long.
  s.middle = t.substr(first + kFilePlaceholder.size(), second - first - kFilePlaceholder.size());
  s.suffix = t.substr(second + kPagePlaceholder.size());
  return s;
}

std::string quoted(std::string_view text) {
  std::string q;
  q.reserve(text.size() + 2);
  q.append(1, '"').append(text).append(1, '"');
  return q;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The C runtime's split, where the text at `holes` (offset, length) is not
// parsed but put into the current argument as the matching value.
struct Hole {
  size_t at = std::string_view::npos;
  size_t length = 0;
  std::string_view value;
};

// Values go in unparsed, so blanks in a file name do not split it: prefix "/a ", file "x y.pdf",
// middle " /p " and page "7" give four arguments: /a, x y.pdf, /p and 7.
std::vector<std::string> split_with_holes(std::string_view s, const std::vector<Hole>& holes) {
  std::vector<std::string> args;
  std::string current;
  bool in_argument = false, in_quotes = false;
  size_t i = 0;
  while (i < s.size()) {
    bool filled = false;
    for (const Hole& h : holes) {
      if (h.at == i) {
        current.append(h.value);
        in_argument = true;
        i += h.length;
        filled = true;
        break;
      }
    }
    if (filled) continue;
    const char c = s[i];
    if (is_blank(c) && !in_quotes) {
      if (in_argument) args.push_back(std::move(current));
      // A moved-from string has no guaranteed content, so it is cleared before reuse.
      current.clear();
      in_argument = false;
      ++i;
      continue;
    }
    in_argument = true;
    if (c == '\\') {
      size_t run = 0;
      while (i + run < s.size() && s[i + run] == '\\') ++run;
      // Backslashes are special only before a quote: three and a quote give one backslash and a
      // literal quote, while two give one backslash and leave the quote to open or close.
      if (i + run < s.size() && s[i + run] == '"') {
        current.append(run / 2, '\\');
        if (run % 2 == 1) {
          current.push_back('"');
          i += run + 1;
        } else {
          i += run;  // the quote acts next
        }
      } else {
        current.append(run, '\\');
        i += run;
      }
      continue;
    }
    if (c == '"') {
      // A doubled quote inside quotes is a literal one and the quoting goes on: "a""b" gives a"b.
      if (in_quotes && i + 1 < s.size() && s[i + 1] == '"') {
        current.push_back('"');
        i += 2;
      } else {
        in_quotes = !in_quotes;
        ++i;
      }
      continue;
    }
    current.push_back(c);
    ++i;
  }
  // The last argument has no blank after it; an unclosed quote also ends here.
  if (in_argument) args.push_back(std::move(current));
  return args;
}

}  // namespace

// The dot is sought after the last slash, so "a.b/c" has no extension.
std::string file_extension(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::string build_parameters(std::string_view t, std::string_view file, std::string_view page, bool caj_form) {
  const PlaceholderSplit s = split_at_placeholders(t);
  // Without a page or either placeholder the rest of the template is dropped too.
  if (page.empty() || !s.usable) return quoted(file);
  const std::string_view first_value = s.file_first ? file : page;
  const std::string_view second_value = s.file_first ? page : file;
  std::string out;
  if (caj_form) {
    // Each half is quoted whole, template text included; the other form quotes only the file.
    out.append(quoted(std::string(s.prefix).append(first_value)));
    out.append(" ");
    out.append(quoted(std::string(s.middle).append(second_value).append(s.suffix)));
    return out;
  }
  out.append(s.prefix);
  out.append(s.file_first ? quoted(file) : std::string(page));
  out.append(s.middle);
  out.append(s.file_first ? std::string(page) : quoted(file));
  out.append(s.suffix);
  return out;
}

std::string build_parameters(std::string_view t, std::string_view file, std::string_view page) {
  return build_parameters(t, file, page, file_extension(file) == "caj");
}

std::vector<std::string> reader_arguments(std::string_view t, std::string_view file, std::string_view page,
                                          bool caj_form) {
  const PlaceholderSplit s = split_at_placeholders(t);
  if (page.empty() || !s.usable) return {std::string(file)};
  const std::string_view first_value = s.file_first ? file : page;
  const std::string_view second_value = s.file_first ? page : file;
  if (caj_form) {
    // Neither half is split at blanks, matching the two quoted strings of build_parameters.
    return {std::string(s.prefix).append(first_value),
            std::string(s.middle).append(second_value).append(s.suffix)};
  }
  // The offsets index the unfilled template, which is why t itself is passed on.
  const size_t first_at = s.prefix.size();
  const size_t second_at = first_at + kFilePlaceholder.size() + s.middle.size();
  return split_with_holes(t, {Hole{first_at, kFilePlaceholder.size(), first_value},
                              Hole{second_at, kPagePlaceholder.size(), second_value}});
}

std::vector<std::string> reader_arguments(std::string_view t, std::string_view file, std::string_view page) {
  return reader_arguments(t, file, page, file_extension(file) == "caj");
}

std::vector<std::string> split_windows_command_line(std::string_view command_line) {
  return split_with_holes(command_line, {});
}

}  // namespace corvel
