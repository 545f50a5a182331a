#pragma once
// The words start-up shows for data files it cannot use: the dialog that
// lists them and the status pane that keeps saying so after it is closed.
#include <string>
#include <vector>

#include "corpus/data_folder/data_problems.h"

namespace corvel {

// "以下数据文件无法使用，…" then, per file, its full path and what is wrong.
std::u16string data_problems_dialog_text(const std::vector<DataProblem>& problems);

// One line for status pane 0: "数据文件有误：" + the first file's name and
// what is wrong, and how many more there are; "" when there are none.
std::u16string data_problems_status_text(const std::vector<DataProblem>& problems);

}  // namespace corvel
