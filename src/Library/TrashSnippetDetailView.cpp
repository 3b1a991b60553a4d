#include "Library/TrashSnippetDetailView.h"

#include "Library/DaysRemainingBadge.h"
#include "Library/RichTextPreview.h"
#include "Widgets/PlainTextDisplay.h"
#include "Store/SnippetEntity.h"
#include "Widgets/TextStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quillmark {

TrashSnippetDetailView::TrashSnippetDetailView(SnippetEntity* snippet, PersistenceController& persistence, const Clock& clock,
                                               QWidget* parent)
    : TrashDetailView(TrashSelection::snippet(snippet->objectID()), persistence, clock, parent),
      m_snippet(snippet),
      m_title(makeLabel(this)),
      m_abbreviation(makeLabel(this)),
      m_plainArea(new QWidget(this)),
      // A text view rather than a label: a label lays a body of one long line out whole, and
      // again at every resize, which with a megabyte kept the window from answering for seconds.
      m_plainBody(new PlainTextDisplay(m_plainArea))
{
    setObjectName(QStringLiteral("trashSnippetDetail"));
    m_title->setObjectName(QStringLiteral("detailTitle"));
    QFont titleFont = TextStyle::font(TextStyle::Style::title3, font());
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(badge(), 0, Qt::AlignVCenter);
    header()->addLayout(titleRow);

    m_abbreviation->setObjectName(QStringLiteral("detailAbbreviation"));
    TextStyle::apply(m_abbreviation, TextStyle::Style::subheadline, TextStyle::Tone::secondary);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_abbreviation->font().pointSizeF());
    m_abbreviation->setFont(mono);
    header()->addWidget(m_abbreviation);
    header()->addWidget(deletedLine());

    m_plainBody->setObjectName(QStringLiteral("plainBody"));
    // The padding is a layout's margin, not the view's own: a style sheet anywhere above it lays
    // out its contents margins again and drops them.
    m_plainArea->setObjectName(QStringLiteral("plainBodyPadding"));
    auto* padding = new QVBoxLayout(m_plainArea);
    padding->setContentsMargins(24, 24, 24, 24);
    padding->addWidget(m_plainBody);
    body()->addWidget(m_plainArea);
    finishLayout();
}

bool TrashSnippetDetailView::isShowingRichBody() const
{
    return m_richPreview && !m_richPreview->isHidden();
}

void TrashSnippetDetailView::refresh()
{
    if (m_snippet->isDeleted())
        return;
    // One line, as in the list: a title taken from the body may hold line breaks.
    QString title = m_snippet->displayTitle();
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_title->setText(title);
    const QString abbreviation = m_snippet->abbreviation().value_or(QString());
    m_abbreviation->setText(abbreviation);
    m_abbreviation->setVisible(!abbreviation.isEmpty());
    showTrashState(m_snippet->trashedAt());
    showBody();
}

void TrashSnippetDetailView::showBody()
{
    // Rich bytes that cannot be read fall back to the plain body.
    std::optional<AttributedText> rich = m_snippet->isRichText() ? m_snippet->attributedText() : std::nullopt;
    if (rich) {
        if (!m_richPreview) {
            m_richPreview = new RichTextPreview(*rich, this);
            m_richPreview->setPadding(24);
            body()->addWidget(m_richPreview);
        } else if (rich != m_shownRich) {
            // Only a changed body is filled again, so the user's selection survives a redraw.
            m_richPreview->setAttributedString(*rich);
        }
        m_shownRich = std::move(rich);
        m_richPreview->show();
        m_plainArea->hide();
        return;
    }
    m_shownRich.reset();
    if (m_richPreview)
        m_richPreview->hide();
    m_plainBody->setText(m_snippet->expandedText().value_or(QString()));
    m_plainArea->show();
}

} // namespace quillmark
