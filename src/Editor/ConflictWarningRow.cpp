#include "Editor/ConflictWarningRow.h"

#include "Editor/EditorStyle.h"
#include "Editor/SymbolGlyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace quillmark {

ConflictWarningRow::ConflictWarningRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("conflictWarning"));
    const QFont caption = EditorStyle::font(EditorStyle::Font::caption, font());
    m_symbol = new SymbolGlyph(QString(), QFontMetrics(caption).height(), this);
    m_text = EditorStyle::plainLabel(QString(), this);
    m_text->setObjectName(QStringLiteral("conflictText"));
    m_text->setFont(caption);
    m_go = new QPushButton(QStringLiteral("Go to snippet \u2192"), this);
    m_go->setObjectName(QStringLiteral("goToSnippetButton"));
    m_go->setFont(EditorStyle::font(EditorStyle::Font::captionBold, font()));
    m_go->setFlat(true);
    m_go->setAutoDefault(false);
    m_go->setCursor(Qt::PointingHandCursor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(6);
    layout->addWidget(m_symbol);
    layout->addWidget(m_text);
    layout->addStretch(1);
    layout->addWidget(m_go);
    connect(m_go, &QPushButton::clicked, this, [this] {
        if (m_conflict)
            emit goToSnippet(m_conflict->other);
    });
    setConflict(std::nullopt);
}

QColor ConflictWarningRow::color() const
{
    if (!m_conflict)
        return {};
    return m_conflict->kind == AbbreviationConflict::Kind::duplicate ? EditorStyle::red() : EditorStyle::orange();
}

void ConflictWarningRow::setConflict(const std::optional<AbbreviationConflict>& conflict)
{
    m_conflict = conflict;
    setVisible(conflict.has_value());
    if (!conflict)
        return;
    const QColor tint = color();
    m_symbol->setSymbol(conflict->symbolName());
    m_symbol->setColor(tint);
    m_text->setText(conflict->text());
    EditorStyle::setTextColor(m_text, tint);
    m_go->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0 2px; }")
                            .arg(tint.name()));
    update();
}

void ConflictWarningRow::paintEvent(QPaintEvent*)
{
    if (!m_conflict)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color();
    fill.setAlphaF(0.08);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, fill);
}

} // namespace quillmark
