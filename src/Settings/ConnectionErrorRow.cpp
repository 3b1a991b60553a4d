#include "Settings/ConnectionErrorRow.h"

#include "Settings/StatusSymbol.h"
#include "Widgets/TextStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace quillmark {

ConnectionErrorRow::ConnectionErrorRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("connectionErrorRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QFont caption = TextStyle::font(TextStyle::Style::caption, font());
    const int side = QFontMetrics(caption).ascent();
    m_symbol = new StatusSymbol(StatusSymbol::Symbol::xmarkCircleFill, QSize(side, side), this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("connectionErrorMessage"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setFont(caption);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    applyColors();
}

void ConnectionErrorRow::setMessage(const QString& message)
{
    m_label->setText(message);
}

QString ConnectionErrorRow::message() const
{
    return m_label->text();
}

void ConnectionErrorRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void ConnectionErrorRow::applyColors()
{
    const QColor red = TextStyle::red(palette());
    m_symbol->setColor(red);
    QPalette text = m_label->palette();
    text.setColor(QPalette::WindowText, red);
    m_label->setPalette(text);
}

} // namespace quillmark
