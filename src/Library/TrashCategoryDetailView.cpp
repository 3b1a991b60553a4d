#include "Library/TrashCategoryDetailView.h"

#include "Library/CategoryColors.h"
#include "Library/DaysRemainingBadge.h"
#include "Library/DeleteConfirmationText.h"
#include "Library/TrashText.h"
#include "Store/CategoryEntity.h"
#include "Store/SnippetEntity.h"
#include "Widgets/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace quillmark {

namespace {

constexpr int kDotDiameter = 14;

} // namespace

TrashCategoryDetailView::TrashCategoryDetailView(CategoryEntity* category, PersistenceController& persistence,
                                                 const Clock& clock, QWidget* parent)
    : TrashDetailView(TrashSelection::category(category->objectID()), persistence, clock, parent),
      m_category(category),
      m_dot(new QLabel(this)),
      m_name(makeLabel(this)),
      m_restoreCount(makeLabel(this)),
      m_snippets(new QListWidget(this)),
      m_empty(makeLabel(this))
{
    setObjectName(QStringLiteral("trashCategoryDetail"));
    m_dot->setFixedSize(kDotDiameter, kDotDiameter);
    m_name->setObjectName(QStringLiteral("detailTitle"));
    QFont titleFont = TextStyle::font(TextStyle::Style::title3, font());
    titleFont.setWeight(QFont::DemiBold);
    m_name->setFont(titleFont);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_name, 1);
    titleRow->addWidget(badge(), 0, Qt::AlignVCenter);
    header()->addLayout(titleRow);
    header()->addWidget(deletedLine());
    m_restoreCount->setObjectName(QStringLiteral("restoreCountLine"));
    TextStyle::apply(m_restoreCount, TextStyle::Style::subheadline, TextStyle::Tone::secondary);
    header()->addWidget(m_restoreCount);

    m_snippets->setObjectName(QStringLiteral("restoredSnippets"));
    m_snippets->setFrameShape(QFrame::NoFrame);
    m_snippets->setSelectionMode(QAbstractItemView::NoSelection);
    m_snippets->setFocusPolicy(Qt::NoFocus);
    m_snippets->setTextElideMode(Qt::ElideRight);
    m_snippets->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item { padding: 3px 8px; }"));
    auto* inset = new QVBoxLayout;
    inset->setContentsMargins(16, 12, 16, 12);
    inset->addWidget(m_snippets);
    body()->addLayout(inset, 1);
    m_empty->setObjectName(QStringLiteral("emptyCategoryNote"));
    m_empty->setText(TrashText::emptyCategory());
    m_empty->setContentsMargins(24, 24, 24, 24);
    TextStyle::apply(m_empty, TextStyle::Style::body, TextStyle::Tone::secondary);
    body()->addWidget(m_empty, 0, Qt::AlignLeft | Qt::AlignTop);
    body()->addStretch(0);
    finishLayout();
}

void TrashCategoryDetailView::refresh()
{
    if (m_category->isDeleted())
        return;
    m_dot->setPixmap(CategoryColors::dot(CategoryColors::color(m_category->colorHex(), palette()), kDotDiameter, devicePixelRatioF()));
    m_name->setText(DeleteConfirmationText::categoryDisplayName(m_category->name()));
    showTrashState(m_category->trashedAt());

    // In the trash it lists what a restore brings back; once restored, what the category holds
    // now, rather than reading as if it had held nothing.
    const bool inTrash = m_category->trashedAt().has_value();
    const std::vector<SnippetEntity*> listed = inTrash ? TrashActions::snippetsInTrash(*m_category) : m_category->activeSnippets();
    const auto count = qsizetype(listed.size());
    m_restoreCount->setVisible(inTrash && count >= 1);
    m_restoreCount->setText(TrashText::willBeRestored(count));
    m_snippets->clear();
    for (const SnippetEntity* snippet : listed) {
        QString title = snippet->displayTitle();
        title.replace(QLatin1Char('\n'), QLatin1Char(' '));
        m_snippets->addItem(title);
    }
    m_snippets->setVisible(count >= 1);
    m_empty->setVisible(count == 0);
}

} // namespace quillmark
