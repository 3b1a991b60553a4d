#include "Library/TrashBulkActionPanel.h"

#include "Library/PermanentDeleteAlert.h"
#include "Library/TrashText.h"
#include "Widgets/ButtonStyle.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark {

TrashBulkActionPanel::TrashBulkActionPanel(QSet<TrashSelection> selection, PersistenceController& persistence,
                                           std::function<void()> onDone, QWidget* parent)
    : QWidget(parent),
      m_selection(std::move(selection)),
      m_actions(persistence),
      m_onDone(std::move(onDone)),
      m_header(new QLabel(this)),
      m_restoreAll(new QPushButton(QStringLiteral("Restore All"), this)),
      m_deleteAll(new QPushButton(QStringLiteral("Delete All Permanently"), this))
{
    setObjectName(QStringLiteral("trashBulkActionPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->addStretch(1);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(20);
    stack->setContentsMargins(40, 40, 40, 40);
    outer->addLayout(stack);
    outer->addStretch(1);

    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("panelSymbol"));
    symbol->setVisible(SymbolIcon::showTinted(symbol, QStringLiteral("checkmark.circle"), 36,
                                              [](const QPalette& palette) { return TextStyle::color(TextStyle::Tone::secondary, palette); }));
    stack->addWidget(symbol, 0, Qt::AlignHCenter);

    m_header->setObjectName(QStringLiteral("panelHeader"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setText(TrashText::bulkHeader(TrashText::countsOf(m_selection)));
    QFont headerFont = TextStyle::font(TextStyle::Style::title3, font());
    headerFont.setWeight(QFont::DemiBold);
    m_header->setFont(headerFont);
    stack->addWidget(m_header, 0, Qt::AlignHCenter);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    m_restoreAll->setObjectName(QStringLiteral("restoreAllButton"));
    ButtonStyle::makeProminent(m_restoreAll, QStringLiteral("arrow.uturn.backward"));
    m_deleteAll->setObjectName(QStringLiteral("deleteAllButton"));
    ButtonStyle::makeDestructive(m_deleteAll);
    for (QPushButton* button : {m_restoreAll, m_deleteAll}) {
        button->setMinimumWidth(180);
        button->setMinimumHeight(32);
        buttons->addWidget(button, 0, Qt::AlignHCenter);
    }
    stack->addLayout(buttons);

    connect(m_restoreAll, &QPushButton::clicked, this, &TrashBulkActionPanel::restoreAll);
    connect(m_deleteAll, &QPushButton::clicked, this, &TrashBulkActionPanel::requestDeleteAll);
}

TrashBulkActionPanel::~TrashBulkActionPanel()
{
    // The confirmation calls back into this panel: it goes with it.
    delete m_confirm.data();
}

QMessageBox* TrashBulkActionPanel::presentedAlert() const
{
    return m_confirm && m_confirm->isVisible() ? m_confirm.data() : nullptr;
}

void TrashBulkActionPanel::restoreAll()
{
    m_actions.restoreAll(TrashActions::inAnyOrder(m_selection));
    if (m_onDone)
        m_onDone();
}

void TrashBulkActionPanel::requestDeleteAll()
{
    if (presentedAlert())
        return;
    m_confirm = PermanentDeleteAlert::show(window(), TrashText::bulkDeleteConfirmTitle(TrashText::countsOf(m_selection)), this,
                                           [this] { deleteAllPermanently(); });
}

void TrashBulkActionPanel::deleteAllPermanently()
{
    m_actions.deleteAllPermanently(TrashActions::inAnyOrder(m_selection));
    if (m_onDone)
        m_onDone();
}

} // namespace quillmark
