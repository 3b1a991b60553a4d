#include "Settings/ConnectionErrorRow.h"

#include "Widgets/SymbolGlyph.h"
#include "Widgets/TextStyle.h"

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
    m_symbol = new SymbolGlyph(QStringLiteral("xmark.circle.fill"), QSize(side, side), this);
    m_symbol->setColor(TextStyle::red);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("connectionErrorMessage"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setFont(caption);
    TextStyle::setTextColor(m_label, TextStyle::red, {QPalette::WindowText});
    row->addWidget(m_label, 1, Qt::AlignVCenter);
}

void ConnectionErrorRow::setMessage(const QString& message)
{
    m_label->setText(message);
}

QString ConnectionErrorRow::message() const
{
    return m_label->text();
}

} // namespace quillmark
