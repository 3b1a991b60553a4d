#include "Library/TrashDetailView.h"

#include "Library/DaysRemainingBadge.h"
#include "Store/PersistenceController.h"
#include "Widgets/ButtonStyle.h"
#include "Widgets/Divider.h"
#include "Widgets/RelativeTimeFormatter.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark {

TrashDetailView::TrashDetailView(TrashSelection item, PersistenceController& persistence, const Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_item(item),
      m_actions(persistence),
      m_clock(clock),
      m_header(new QVBoxLayout),
      m_body(new QVBoxLayout),
      m_badge(new DaysRemainingBadge(clock, {}, this)),
      m_deletedLine(makeLabel(this)),
      m_restore(new QPushButton(QStringLiteral("Restore"), this)),
      m_delete(new QPushButton(QStringLiteral("Delete Permanently"), this))
{
    m_header->setSpacing(6);
    m_header->setContentsMargins(24, 24, 24, 24);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_deletedLine->setObjectName(QStringLiteral("deletedLine"));
    TextStyle::apply(m_deletedLine, TextStyle::Style::caption, TextStyle::Tone::tertiary);

    m_restore->setObjectName(QStringLiteral("restoreButton"));
    ButtonStyle::makeProminent(m_restore, QStringLiteral("arrow.uturn.backward"));
    m_delete->setObjectName(QStringLiteral("deletePermanentlyButton"));
    ButtonStyle::makeDestructive(m_delete);
    connect(m_restore, &QPushButton::clicked, this, &TrashDetailView::restore);
    connect(m_delete, &QPushButton::clicked, this, &TrashDetailView::deletePermanently);

    // Coalesced once per event-loop turn: a restore here, a merged import, a change elsewhere.
    connect(&persistence.viewContext(), &ViewContext::objectsDidChange, this, [this] { refresh(); });
}

TrashDetailView::~TrashDetailView() = default;

void TrashDetailView::finishLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(m_header);
    outer->addWidget(makeDivider(this));
    outer->addLayout(m_body, 1);
    outer->addWidget(makeDivider(this));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->setSpacing(12);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    refresh();
}

QLabel* TrashDetailView::makeLabel(QWidget* parent) const
{
    auto* label = new QLabel(parent);
    // Names and bodies are the user's text: never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void TrashDetailView::showTrashState(const std::optional<QDateTime>& trashedAt)
{
    m_badge->setVisible(trashedAt.has_value());
    m_deletedLine->setVisible(trashedAt.has_value());
    if (trashedAt) {
        m_badge->setTrashedAt(*trashedAt);
        m_deletedLine->setText(QStringLiteral("Deleted ")
                               + RelativeTimeFormatter(m_clock, QLocale(), RelativeTimeFormatter::Style::full).format(*trashedAt));
    }
    // A restored item is live again: neither button has anything left to do.
    const bool inTrash = m_actions.isInTrash(m_item);
    m_restore->setEnabled(inTrash);
    m_delete->setEnabled(inTrash);
}

void TrashDetailView::restore()
{
    m_actions.restore(m_item);
    refresh();
}

void TrashDetailView::deletePermanently()
{
    m_actions.deletePermanently(m_item);
}

} // namespace quillmark
