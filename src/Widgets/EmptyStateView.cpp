#include "Widgets/EmptyStateView.h"

#include "Widgets/BusyIndicator.h"
#include "Widgets/ButtonStyle.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillmark {

EmptyStateView::EmptyStateView(QWidget* parent)
    : QWidget(parent),
      m_scroll(new QScrollArea(this)),
      m_column(new QWidget(m_scroll)),
      m_symbol(new QLabel(m_column)),
      m_spinner(new BusyIndicator(23, m_column)),
      m_title(new QLabel(m_column)),
      m_subtitle(new QLabel(m_column)),
      m_button(new QPushButton(m_column))
{
    // A short pane (a large font, a low window) scrolls the column rather than cutting it off;
    // the column is never wider than the pane, so its texts wrap instead.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setObjectName(QStringLiteral("emptyStateScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own for Tab: what it holds is.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column->setObjectName(QStringLiteral("emptyStateColumn"));
    m_column->setAutoFillBackground(false);
    m_scroll->setWidget(m_column);

    auto* layout = new QVBoxLayout(m_column);
    layout->setSpacing(12);
    layout->addStretch(1);
    // The texts take the whole width and centre themselves: a box layout that aligns a widget
    // sizes it from its hint alone, so a wrapped text narrower than its hint lost its last lines.
    for (QWidget* w : {static_cast<QWidget*>(m_symbol), static_cast<QWidget*>(m_spinner), static_cast<QWidget*>(m_title),
                       static_cast<QWidget*>(m_subtitle), static_cast<QWidget*>(m_button)}) {
        const bool text = w == m_title || w == m_subtitle;
        layout->addWidget(w, 0, text ? Qt::Alignment() : Qt::AlignHCenter);
    }
    layout->addStretch(1);

    m_symbol->setAlignment(Qt::AlignCenter);
    for (QLabel* label : {m_title, m_subtitle}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    TextStyle::apply(m_title, TextStyle::Style::title3, TextStyle::Tone::secondary);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_subtitle->setObjectName(QStringLiteral("emptyStateSubtitle"));
    m_button->setObjectName(QStringLiteral("emptyStateButton"));
    m_button->setDefault(true);
    ButtonStyle::makeProminent(m_button);
    connect(m_button, &QPushButton::clicked, this, &EmptyStateView::buttonClicked);
    setContent({});
}

void EmptyStateView::setContent(const Content& content)
{
    m_content = content;
    // The symbol is drawn in the tertiary tone, on a light or a dark palette alike.
    const bool symbol = !content.symbol.isEmpty()
        && SymbolIcon::showTinted(m_symbol, content.symbol, content.symbolSize,
                                  [](const QPalette& palette) { return TextStyle::color(TextStyle::Tone::tertiary, palette); });
    m_symbol->setVisible(!content.spinner && symbol);
    m_spinner->setVisible(content.spinner);
    m_title->setText(content.title);
    m_subtitle->setText(content.subtitle);
    m_subtitle->setVisible(!content.subtitle.isEmpty());
    TextStyle::apply(m_subtitle, TextStyle::Style::subheadline, TextStyle::Tone::tertiary);
    m_button->setText(content.buttonText);
    m_button->setVisible(!content.buttonText.isEmpty());
}

} // namespace quillmark
