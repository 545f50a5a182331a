/*
 * Turns data problems into Chinese display text: a dialog text listing all of them and a status
 * line spelling out only the first.
 */
#include "shell/data_problem_texts.h"

#include "text/utf16.h"

namespace corvel {
namespace {

std::u16string file_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "data/Veltar.sdc" gives "Veltar.sdc"; a path without a slash is kept whole.
  return from_utf8(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::u16string data_problems_dialog_text(const std::vector<DataProblem>& problems) {
  std::u16string text = u"以下数据文件无法使用，检索和阅读的结果会不完整：";
  for (const DataProblem& p : problems) {
    text += u"\n\n";
    text += from_utf8(p.file);
    text += u"\n";
    text += from_utf8(p.what);
  }
  return text;
}

std::u16string data_problems_status_text(const std::vector<DataProblem>& problems) {
  if (problems.empty()) return {};
  std::u16string text = u"数据文件有误：" + file_name(problems[0].file) + u"：" + from_utf8(problems[0].what);
  // With three problems, the first is spelled out and the number added here is 2.
  if (problems.size() > 1) text += u"（另有 " + from_utf8(std::to_string(problems.size() - 1)) + u" 个）";
  return text;
}

}  // namespace corvel
