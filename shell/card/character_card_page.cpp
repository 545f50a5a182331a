/*
 * Renders a card as HTML and shows it beside a large glyph, with buttons for choosing and
 * searching. The page is in one of two states: show_card() stores the character and enables the
 * search, while show_problem() sets the stored character to 0 and disables both search buttons.
 * Both replace the row of choice buttons. Links carry the character as a "char:" address that
 * card_html() writes and the constructor's link handler reads, so the two must change together.
 * The page only emits signals; another object has to answer them by calling show_card().
 */
#include "shell/card/character_card_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "text/utf16.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
QString glyph_of(char32_t c) { return qs(utf16_of(c)); }
// Text from the data goes into HTML, so "<" and "&" in a definition must be escaped to appear as
// written.
QString esc(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

// The Unihan fields in the card's words; "←" marks the other direction
// (the variant names the card's character).
QString relation_name(const std::string& relation) {
  // The arrow is three bytes in UTF-8, hence the 3s: "kZVariant←" is cut to "kZVariant" and comes
  // out as 字形異體（反指）. A field not in the list below keeps its own name.
  const bool naming = relation.size() > 3 && relation.compare(relation.size() - 3, 3, "←") == 0;
  const std::string field = naming ? relation.substr(0, relation.size() - 3) : relation;
  QString name;
  if (field == "kZVariant") name = QStringLiteral("字形異體");
  else if (field == "kSemanticVariant") name = QStringLiteral("同義異體");
  else if (field == "kSpecializedSemanticVariant") name = QStringLiteral("專義異體");
  else if (field == "kTraditionalVariant") name = QStringLiteral("繁體");
  else if (field == "kSimplifiedVariant") name = QStringLiteral("簡體");
  else if (field == "folded") name = QStringLiteral("檢索合併");
  else name = QString::fromStdString(field);
  return naming ? name + QStringLiteral("（反指）") : name;
}

QString counted(const CorpusCount& c) { return QStringLiteral("%1篇，%2筆").arg(c.texts).arg(c.hits); }

void row(QString& html, const QString& label, const QString& value) {
  // Dropping empty values here lets card_html() pass optional fields without testing each one.
  if (value.isEmpty()) return;
  // Both strings are filled in by one arg() call, so a "%2" inside the label is not mistaken for a
  // placeholder.
  html += QStringLiteral("<tr><td style='color:#666;white-space:nowrap'>%1</td><td>%2</td></tr>").arg(label, value);
}

}  // namespace

QString card_html(const CharacterCard& card) {
  QString html = QStringLiteral("<table cellspacing='2'>");
  row(html, QStringLiteral("碼位"),
      QString::fromStdString(card.code) + (card.block.empty() ? QString() : QStringLiteral("　") + esc(card.block)));
  if (card.unihan) {
    const UnihanEntry& u = *card.unihan;
    // kRSUnicode "46.7": radical 46, 7 strokes besides it (the first value
    // of several; "'" marks a simplified form of the radical).
    QString radical;
    // With no space in the field, find() gives npos and substr() takes the whole value.
    const std::string first = u.rs_unicode.substr(0, u.rs_unicode.find(' '));
    const size_t dot = first.find('.');
    if (card.radical) radical = glyph_of(card.radical) + QStringLiteral("部");
    // For "46.7" this adds （第46部），部外7畫 after the radical's glyph. Without a dot only the glyph is
    // left, and with neither the row is dropped.
    if (dot != std::string::npos) {
      radical += QStringLiteral("（第%1部），部外%2畫")
                     .arg(esc(first.substr(0, dot)), esc(first.substr(dot + 1)));
    }
    row(html, QStringLiteral("部首"), radical);
    // A total of 0 counts as unknown and gets no row.
    if (u.total_strokes > 0) row(html, QStringLiteral("筆畫"), QString::number(u.total_strokes));
    row(html, QStringLiteral("普通話"), esc(u.mandarin));
    row(html, QStringLiteral("粵語"), esc(u.cantonese));
    row(html, QStringLiteral("唐音"), esc(u.tang));
    row(html, QStringLiteral("日音"), esc(u.japanese_on));
    row(html, QStringLiteral("韓音"), esc(u.korean));
    row(html, QStringLiteral("釋義"), esc(u.definition));
    // Unlike the rows above, this one stays when its field is empty: the fallback text keeps row()
    // from dropping it.
    row(html, QStringLiteral("構件"), u.components.empty() ? QStringLiteral("（CHISE 無此字的結構）") : qs(u.components));
  } else {
    row(html, QStringLiteral("Unihan"), QStringLiteral("無此字的資料"));
  }
  if (card.count) row(html, QStringLiteral("語料"), counted(*card.count));
  html += QStringLiteral("</table>");
  if (!card.variants.empty()) {
    html += QStringLiteral("<p style='margin-bottom:2px'><b>異體</b></p><table cellspacing='2'>");
    for (const CardVariant& v : card.variants) {
      QStringList relations;
      for (const std::string& r : v.relations) relations << relation_name(r);
      // Duplicates are removed after translation, so the same name appears once; a relation and
      // its reverse stay apart because of the （反指） suffix.
      relations.removeDuplicates();
      const QString count = v.count ? counted(*v.count) : QString();
      // The code point is written in hexadecimal, so U+4E00 becomes "char:4e00". The first arg()
      // fills %1 and the second fills the other three in one pass. The （同檢） mark is added even
      // when there is no count.
      html += QStringLiteral("<tr><td><a href='char:%1' style='font-size:large'>%2</a></td><td>%3</td><td>%4</td></tr>")
                  .arg(static_cast<uint>(v.code_point), 0, 16)
                  .arg(glyph_of(v.code_point), relations.join(QStringLiteral("、")),
                       v.same_unit ? count + QStringLiteral("（同檢）") : count);
    }
    html += QStringLiteral("</table>");
  }
  if (!card.by_dynasty.empty()) {
    html += QStringLiteral("<p style='margin-bottom:2px'><b>各朝</b></p><table cellspacing='2'>");
    for (const DynastyCount& d : card.by_dynasty) {
      html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                  .arg(d.dynasty.empty() ? QStringLiteral("（未詳）") : qs(d.dynasty), counted(d.count));
    }
    html += QStringLiteral("</table>");
  }
  return html;
}

CharacterCardPage::CharacterCardPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("characterCard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  glyph_ = new QLabel(this);
  glyph_->setObjectName(QStringLiteral("cardGlyph"));
  QFont big = glyph_->font();
  big.setPointSize(44);
  glyph_->setFont(big);
  glyph_->setMinimumSize(72, 72);
  glyph_->setAlignment(Qt::AlignCenter);
  glyph_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("cardHeading"));
  heading_->setWordWrap(true);
  top->addWidget(glyph_);
  top->addWidget(heading_, 1);
  layout->addLayout(top);
  choices_ = new QWidget(this);
  choice_row_ = new QHBoxLayout(choices_);
  choice_row_->setContentsMargins(0, 0, 0, 0);
  choices_->hide();
  layout->addWidget(choices_);
  details_ = new QTextBrowser(this);
  details_->setObjectName(QStringLiteral("cardDetails"));
  // Otherwise the browser would try to load a "char:" address as a document and replace the card;
  // anchorClicked is emitted either way.
  details_->setOpenLinks(false);
  layout->addWidget(details_, 1);
  auto* buttons = new QHBoxLayout;
  search_ = new QPushButton(QStringLiteral("檢索此字"), this);
  search_->setObjectName(QStringLiteral("cardSearch"));
  variants_ = new QPushButton(QStringLiteral("檢索全部異體"), this);
  variants_->setObjectName(QStringLiteral("cardSearchVariants"));
  buttons->addWidget(search_);
  buttons->addWidget(variants_);
  layout->addLayout(buttons);
  connect(details_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    if (url.scheme() != QStringLiteral("char")) return;
    bool ok = false;
    // Parsed as base 16 to match card_html(): "4e00" gives 0x4E00. Text that is not a number, zero
    // and values above the last Unicode code point are ignored.
    const uint c = url.path().toUInt(&ok, 16);
    if (ok && c > 0 && c <= 0x10FFFF) emit characterChosen(c);
  });
  connect(search_, &QPushButton::clicked, this, [this] {
    if (code_point_) emit searchRequested(code_point_, false);
  });
  connect(variants_, &QPushButton::clicked, this, [this] {
    if (code_point_) emit searchRequested(code_point_, true);
  });
  // Must come after all the widgets are made, since show_problem() uses the glyph, heading,
  // choices, details and both buttons. It also gives the page its first state, with the searches
  // disabled.
  show_problem(QStringLiteral("在正文或列表中選定一個字，這裏就顯示它的字卡。"));
}

void CharacterCardPage::set_glyph_family(const QString& family) {
  // Changing a copy of the current font keeps the large point size set in the constructor.
  QFont f = glyph_->font();
  f.setFamily(family);
  glyph_->setFont(f);
}

void CharacterCardPage::show_card(const CharacterCard& card) {
  code_point_ = card.code_point;
  // Clears the choices left by an earlier grid cell. When a choice button led here, its click is
  // still being delivered, which is why set_choices() defers the deletion.
  set_choices({});
  glyph_->setText(glyph_of(card.code_point));
  QString heading = QString::fromStdString(card.code);
  if (card.unihan && !card.unihan->mandarin.empty()) heading += QStringLiteral("　") + esc(card.unihan->mandarin);
  if (card.unihan && !card.unihan->definition.empty()) heading += QStringLiteral("<br>") + esc(card.unihan->definition);
  heading_->setText(heading);
  details_->setHtml(card_html(card));
  search_->setEnabled(true);
  // The variant search is offered only when the card lists at least one variant.
  variants_->setEnabled(!card.variants.empty());
}

void CharacterCardPage::show_problem(const QString& text, const std::u32string& choices) {
  // With 0 stored, the search handlers emit nothing even if they are reached.
  code_point_ = 0;
  glyph_->clear();
  heading_->setText(text);
  details_->clear();
  set_choices(choices);
  search_->setEnabled(false);
  variants_->setEnabled(false);
}

// Rebuilds the row from nothing: every layout item is taken out, the trailing stretch included,
// then one button is added for each character.
void CharacterCardPage::set_choices(const std::u32string& choices) {
  // The button clicked may be one of them: it goes once its click is done.
  while (QLayoutItem* item = choice_row_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      // Detaching takes the old button out of the row's widget at once, though its deletion waits
      // for the event loop.
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt() hands the item to the caller. Deleting it frees the layout's record, not the
    // button, which deleteLater() handles.
    delete item;
  }
  for (char32_t c : choices) {
    auto* button = new QPushButton(glyph_of(c), choices_);
    button->setObjectName(QStringLiteral("cardChoice"));
    button->setFixedWidth(button->fontMetrics().height() * 2);
    // The character is captured by value because `choices` is a reference that may be gone by the
    // time of the click.
    connect(button, &QPushButton::clicked, this, [this, c] { emit characterChosen(c); });
    choice_row_->addWidget(button);
  }
  choice_row_->addStretch(1);
  // A hidden widget takes no room in the layout, so an empty row leaves no gap above the details.
  choices_->setVisible(!choices.empty());
}

}  // namespace corvel
