/*
 * Builds the about box and the help dialog it can open, with their wording composed here. The
 * about box works out one manual path when it is made; a click on the manual link tries that file
 * and turns to the built-in help if it cannot be opened, while the help button goes straight to
 * the built-in help. That help text is joined from the general sections, the research tools
 * section and a version line, afresh for each help dialog. The widgets are parented to their
 * dialog, which deletes them.
 */
#include "shell/dlg_about.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/frame_texts.h"

namespace corvel {
namespace {
QString qs(const std::u16string& s) { return QString::fromStdU16String(s); }
}  // namespace

// Only joins the two strings; whether the file exists is looked at in open_manual, at the time of
// the click.
QString user_manual_path(const QString& application_folder) {
  return application_folder + QStringLiteral("/Veltar續Veltar全文檢索系統使用說明.htm");
}

// The research tools of the 研讀 menu, one line each with its keys.
QString research_help_text() {
  // Section five of the guide: help_text puts it right after section four, so its number must
  // follow on, and its closing blank line sets off the version line that comes next.
  return QStringLiteral(
      "五、研讀工具（「研讀」菜單）\n"
      "　・檢索上下文（Ctrl+K）：列表條的「檢索上下文」頁逐筆列出全文檢索的每一處，"
      "含標題、著者、朝代、行號和前後各約十五字，檢索詞居中對齊；"
      "可按文本順序、按上文（自檢索詞向前讀）或按下文排序（「排序」框或點擊列頭）；點擊一行即打開該處。\n"
      "　・F3、F4 跨篇：在一篇的最後一處按 F3 轉到檢索結果的下一篇第一處，"
      "在第一處按 F4 轉到上一篇最後一處，狀態欄有提示。\n"
      "　・在本篇中查找（Ctrl+F）：正文上方的查找欄，繁簡一併查找，標出全部匹配；"
      "Enter、Shift+Enter 前後跳轉，顯示「n / m」，Esc 關閉。\n"
      "　・後退、前進（Alt+←、Alt+→，或鼠標側鍵）：在看過的篇目和位置之間往返；"
      "下次啓動時打開上次閱讀的篇目和位置。\n"
      "　・書籤：Ctrl+D 為當前位置加書籤（可附註），Ctrl+B 打開目錄條的「書籤」頁；"
      "點擊打開，F2 改附註，Delete 刪除。書籤保存在 ~/.local/share/corvel/reading.json"
      "（或 $XDG_DATA_HOME/corvel/），文件損壞時另存為 .damaged 並提示。\n"
      "　・複製並引用（Ctrl+Shift+C，或右鍵菜單）：複製選中文字，後附一行引用："
      "篇名、朝代著者、叢書與卷、起止行號、資料名稱和製作日期。\n"
      "　・導出檢索結果、導出檢索上下文：存為 CSV 或 JSON，"
      "文件頭記下檢索詞原文、規範化檢索詞、檢索類別、繁簡對照表和資料版本，以便重現。\n"
      "　・「文件」菜單：打印（Ctrl+P）、導出 PDF（Ctrl+Shift+P），按正文的字體和顔色輸出當前一卷。\n\n");
}

QString corpus_credits() {
  return QStringLiteral(
      "語料：npm 套件 chinese-poetry 2.0.1（中華古詩詞數據庫，"
      "github.com/chinese-poetry/chinese-poetry-npm），MIT 許可證發佈。\n"
      "補字：取自花園明朝字體（GlyphWiki），見 /usr/share/doc/fonts-hanazono。");
}

QString help_text() {
  QString t;
  t += QString::fromUtf16(kProductName) + QStringLiteral("使用說明\n\n");
  t += QStringLiteral(
      "一、功能\n"
      "　・按目錄樹或經名-著者表瀏覽全部典籍，按朝代、著者查看譯著者及其著作。\n"
      "　・全文、標題、著者三種檢索；繁簡字形一併檢索，結果列出篇數和筆數。\n"
      "　・正文排版顯示：標題、正文、夾註（點擊展開或收起）、校勘異文、補字和圖形字。\n"
      "　・全文檢索的結果在正文中醒目顯示，可用 F3、F4 在各處之間前後跳轉。\n"
      "　・選中文字可以複製，也可以從選中的文字直接開始全文檢索。\n"
      "　・擁有掃瞄本的用户可以打開與正文對應的掃瞄頁。\n\n"
      "二、操作\n"
      "　・左側目錄條：「目錄樹表」頁按部類列出全部典籍，點擊一篇即在正文窗口顯示；"
      "「著者表」頁按朝代列出著者，選擇著者即在經名-著者表中列出其著作。\n"
      "　・右側列表條：「經名-著者表」頁列出全部典籍及其著者；「檢索結果」頁列出最近一次檢索的結果。\n"
      "　・工具欄右端選擇檢索類別，輸入檢索詞後按 Enter 或「檢索」按鈕。\n"
      "　・Home、PageUp、PageDown、End 分別翻到第一篇、上一篇、下一篇、最後一篇。\n"
      "　・目錄條和列表條可以關閉，也可以拖到窗口的任一邊或浮動；「視圖」菜單可重新打開。\n\n"
      "三、掃瞄本文件夾\n"
      "　・在「設置」→「文件夾」中為每種版本指定其掃瞄本所在的文件夾；"
      "程序在其中按册查找掃瞄文件，找不到的册標為缺失。\n"
      "　・起始頁是掃瞄文件中正文第一頁的頁碼。\n\n"
      "四、閱讀器\n"
      "　・在「設置」→「閱讀器」中為每類掃瞄文件選擇外部閱讀器，或使用内嵌閲讀器窗口；"
      "「窗口切換」在正文和内嵌閲讀器之間切換。\n\n");
  t += research_help_text();
  // arg() works on this literal alone, before it is appended, so nothing in the text gathered so
  // far is read as a place marker.
  t += QStringLiteral("版本：Corvel %1\n").arg(QStringLiteral(CORVEL_VERSION));
  return t;
}

CDlgHelp::CDlgHelp(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf16(kProductName) + QStringLiteral("使用說明"));
  auto* text = new QPlainTextEdit(help_text(), this);
  text->setReadOnly(true);
  auto* buttons = new QDialogButtonBox(this);
  // The button reads as every other confirming button of the program.
  QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("help_ok"));
  ok->setDefault(true);
  // The AcceptRole given to the button is what makes the box emit accepted; under a reject role
  // this connection would not fire.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(buttons);
  resize(560, 460);
}

CDlgAbout::CDlgAbout(const QString& application_folder, QWidget* parent)
    : QDialog(parent), manual_(user_manual_path(application_folder)) {
  setWindowTitle(QStringLiteral("關於") + QString::fromUtf16(kProductName));
  auto* heading = new QLabel(qs(product_caption()), this);
  QFont big = heading->font();
  // Scales the label's own font rather than setting a fixed size, so the heading follows the
  // desktop's: 10 points become 13.
  big.setPointSizeF(big.pointSizeF() * 1.3);
  big.setBold(true);
  heading->setFont(big);

  auto* manual = new QLabel(this);
  manual->setObjectName(QStringLiteral("manualLink"));
  // The manual beside the program when it is there, the built-in guide
  // otherwise: there is always one to read.
  manual->setText(QStringLiteral("<a href=\"manual\">閱讀使用說明書</a>"));
  // A QLabel does not open links by itself unless told to, so the word "manual" in the href is
  // never resolved as an address; it only triggers this handler.
  connect(manual, &QLabel::linkActivated, this, [this] {
    if (!open_manual()) show_help();
  });

  auto* help = new QPushButton(QStringLiteral("使用說明(&H)"), this);
  help->setObjectName(QStringLiteral("button%1").arg(kHelpButtonId));
  connect(help, &QPushButton::clicked, this, &CDlgAbout::show_help);
  auto* ok = new QPushButton(QStringLiteral("確定"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // Made without a parent; addLayout at the end hands the row to the dialog's layout, which then
  // owns it.
  auto* row = new QHBoxLayout;
  row->addWidget(help);
  row->addStretch();
  row->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(10);
  layout->addWidget(heading);
  layout->addWidget(new QLabel(QStringLiteral("古籍全文檢索與閱讀"), this));
  // The program's own version, as corvel --version and the package give it;
  // the heading keeps the system's caption.
  auto* version = new QLabel(QStringLiteral("Corvel %1 版").arg(QStringLiteral(CORVEL_VERSION)), this);
  version->setObjectName(QStringLiteral("program_version"));
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(version);
  auto* credits = new QLabel(corpus_credits(), this);
  credits->setObjectName(QStringLiteral("corpus_credits"));
  // Without wrapping, the long credit lines would set the least width of the whole dialog.
  credits->setWordWrap(true);
  credits->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(credits);
  layout->addWidget(manual);
  layout->addSpacing(8);
  layout->addLayout(row);
}

bool CDlgAbout::open_manual() {
  // A missing file is caught before the desktop is asked. False also comes back when openUrl
  // cannot hand the file over, so the link falls back to the help in both cases.
  if (!QFileInfo::exists(manual_)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(manual_));
}

void CDlgAbout::show_help() {
  // exec() returns only once the help is closed, so a local object lives long enough.
  CDlgHelp help(this);
  help.exec();
}

}  // namespace corvel
