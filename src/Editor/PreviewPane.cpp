#include "Editor/PreviewPane.h"

#include "Editor/EditorStyle.h"
#include "Editor/PlainTextView.h"
#include "Widgets/PaletteFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quillmark {

PreviewPane::PreviewPane(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("previewPane"));
    PaletteFollower::setStyleSheet(this, [](const QPalette& palette) {
        const QColor secondary = EditorStyle::secondary(palette);
        QColor outline = secondary;
        outline.setAlphaF(0.25);
        QColor strip = secondary;
        strip.setAlphaF(0.07);
        return QStringLiteral("#previewPane { border: 1px solid %1; border-radius: 8px; background: %2; }"
                              "#previewHeader { background: %3; border-top-left-radius: 8px; border-top-right-radius: 8px; }")
            .arg(outline.name(QColor::HexArgb), palette.color(QPalette::Base).name(), strip.name(QColor::HexArgb));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("previewHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    const QFont caption = EditorStyle::font(EditorStyle::Font::caption, font());
    if (EditorStyle::hasSymbol(QStringLiteral("eye"))) {
        auto* symbol = new QLabel(header);
        EditorStyle::setSymbolPixmap(symbol, QStringLiteral("eye"), QFontMetrics(caption).height(), EditorStyle::secondary);
        row->addWidget(symbol);
    }
    auto* title = EditorStyle::plainLabel(QStringLiteral("Preview \u2014 macros resolved with today's values"), header);
    title->setFont(caption);
    EditorStyle::setTextColor(title, EditorStyle::secondary);
    row->addWidget(title);
    row->addStretch(1);
    column->addWidget(header);

    // A body of one long line shows as quickly here as in the editor.
    m_text = new PlainTextView(this);
    m_text->setObjectName(QStringLiteral("previewText"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->document()->setDocumentMargin(12);
    column->addWidget(m_text, 1);
}

void PreviewPane::setText(const QString& text)
{
    m_text->setText(text);
}

QString PreviewPane::text() const
{
    return m_text->text();
}

} // namespace quillmark
