#include "Editor/HyperlinkPanel.h"

#include "Editor/EditorStyle.h"
#include "Foundation/TextHelpers.h"
#include "Widgets/PaletteFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace quillmark {

HyperlinkPanel::HyperlinkPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("hyperlinkPanel"));
    setAutoFillBackground(true);
    PaletteFollower::follow(this, QStringLiteral("background"), [this] {
        QPalette background = palette();
        background.setColor(QPalette::Window, PaletteFollower::inherited(this).color(QPalette::AlternateBase));
        setPalette(background);
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    auto* symbol = new QLabel(this);
    if (EditorStyle::hasSymbol(QStringLiteral("link")))
        EditorStyle::setSymbolPixmap(symbol, QStringLiteral("link"), 16, EditorStyle::secondary);
    row->addWidget(symbol);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("linkField"));
    m_field->setPlaceholderText(QStringLiteral("https://"));
    m_field->setMaximumWidth(320);
    // Room for a short address whole, start included, in whatever font the desktop uses.
    const int typicalAddress = m_field->fontMetrics().horizontalAdvance(QStringLiteral("https://www.example.com/page")) + 24;
    m_field->setMinimumWidth(std::clamp(typicalAddress, 160, 320));
    row->addWidget(m_field, 1);

    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName(QStringLiteral("applyLinkButton"));
    m_apply->setDefault(true);
    m_apply->setAutoDefault(false);
    // Small controls: the field is what the panel is for.
    m_apply->setFont(EditorStyle::font(EditorStyle::Font::subheadline, font()));
    row->addWidget(m_apply);

    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(QStringLiteral("removeLinkButton"));
    m_remove->setAutoDefault(false);
    m_remove->setFont(EditorStyle::font(EditorStyle::Font::subheadline, font()));
    row->addWidget(m_remove);

    // The space left over goes to the field first, up to its widest; only then to the gap.
    row->addStretch(0);

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("closeLinkPanelButton"));
    m_close->setAutoRaise(true);
    m_close->setAccessibleName(QStringLiteral("Close"));
    if (!EditorStyle::setSymbolIcon(m_close, QStringLiteral("xmark"), EditorStyle::secondary))
        m_close->setText(QStringLiteral("\u00D7"));
    row->addWidget(m_close);

    auto updateApply = [this] { m_apply->setEnabled(!TextHelpers::trimmedSpaces(m_field->text()).isEmpty()); };
    updateApply();
    connect(m_field, &QLineEdit::textChanged, this, updateApply);
    connect(m_field, &QLineEdit::returnPressed, this, &HyperlinkPanel::applyRequested);
    connect(m_apply, &QPushButton::clicked, this, &HyperlinkPanel::applyRequested);
    connect(m_remove, &QPushButton::clicked, this, &HyperlinkPanel::removeRequested);
    connect(m_close, &QToolButton::clicked, this, &HyperlinkPanel::closeRequested);
}

} // namespace quillmark
