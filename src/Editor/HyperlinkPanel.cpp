#include "Editor/HyperlinkPanel.h"

#include "Editor/EditorStyle.h"
#include "Foundation/TextHelpers.h"
#include "Widgets/PaletteFollower.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

namespace {

constexpr int kSpacing = 8;

} // namespace

HyperlinkPanel::HyperlinkPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("hyperlinkPanel"));
    setAutoFillBackground(true);
    PaletteFollower::follow(this, QStringLiteral("background"), [this] {
        QPalette background = palette();
        background.setColor(QPalette::Window, PaletteFollower::inherited(this).color(QPalette::AlternateBase));
        setPalette(background);
    });

    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(12, 6, 12, 6);
    lines->setSpacing(6);
    m_fieldLine = new QHBoxLayout;
    m_fieldLine->setSpacing(kSpacing);
    m_buttonLine = new QHBoxLayout;
    m_buttonLine->setSpacing(kSpacing);
    lines->addLayout(m_fieldLine);
    lines->addLayout(m_buttonLine);

    auto* symbol = new QLabel(this);
    if (EditorStyle::hasSymbol(QStringLiteral("link")))
        EditorStyle::setSymbolPixmap(symbol, QStringLiteral("link"), 16, EditorStyle::secondary);
    m_symbol = symbol;

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("linkField"));
    m_field->setPlaceholderText(QStringLiteral("https://"));
    m_field->setMaximumWidth(320);
    // Beside the buttons, room for a typical address whole, start included, in whatever font the
    // desktop uses; on a line of its own, for a short one at least.
    const auto room = [this](const QString& address) {
        return std::clamp(m_field->fontMetrics().horizontalAdvance(address) + 24, 160, 320);
    };
    m_roomyFieldWidth = room(QStringLiteral("https://www.example.com/page"));
    m_shortFieldWidth = room(QStringLiteral("mailto:ann@example.com"));
    m_field->setMinimumWidth(m_roomyFieldWidth);

    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName(QStringLiteral("applyLinkButton"));
    m_apply->setDefault(true);
    m_apply->setAutoDefault(false);
    // Small controls: the field is what the panel is for.
    m_apply->setFont(EditorStyle::font(EditorStyle::Font::subheadline, font()));

    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(QStringLiteral("removeLinkButton"));
    m_remove->setAutoDefault(false);
    m_remove->setFont(EditorStyle::font(EditorStyle::Font::subheadline, font()));

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("closeLinkPanelButton"));
    m_close->setAutoRaise(true);
    m_close->setAccessibleName(QStringLiteral("Close"));
    if (!EditorStyle::setSymbolIcon(m_close, QStringLiteral("xmark"), EditorStyle::secondary))
        m_close->setText(QStringLiteral("\u00D7"));

    m_fieldLine->addWidget(m_symbol);
    m_fieldLine->addWidget(m_field, 1);
    m_fieldLine->addWidget(m_apply);
    m_fieldLine->addWidget(m_remove);
    // The space left over goes to the field first, up to its widest; only then to the gap.
    m_fieldLine->addStretch(0);
    m_fieldLine->addWidget(m_close);
    // Under the field, where the buttons go when the line is too short for them.
    m_buttonLine->addSpacing(m_symbol->sizeHint().width() + kSpacing);
    m_buttonLine->addStretch(1);

    auto updateApply = [this] { m_apply->setEnabled(!TextHelpers::trimmedSpaces(m_field->text()).isEmpty()); };
    updateApply();
    connect(m_field, &QLineEdit::textChanged, this, updateApply);
    connect(m_field, &QLineEdit::returnPressed, this, &HyperlinkPanel::applyRequested);
    connect(m_apply, &QPushButton::clicked, this, &HyperlinkPanel::applyRequested);
    connect(m_remove, &QPushButton::clicked, this, &HyperlinkPanel::removeRequested);
    connect(m_close, &QToolButton::clicked, this, &HyperlinkPanel::closeRequested);
}

int HyperlinkPanel::oneLineWidth() const
{
    const QMargins margins = layout()->contentsMargins();
    return margins.left() + m_symbol->sizeHint().width() + m_roomyFieldWidth + m_apply->sizeHint().width()
           + m_remove->sizeHint().width() + m_close->sizeHint().width() + 4 * kSpacing + margins.right();
}

QSize HyperlinkPanel::minimumSizeHint() const
{
    // What the two-line form needs: the field's line, or the buttons' line under it.
    const QMargins margins = layout()->contentsMargins();
    const int fieldLine = m_symbol->sizeHint().width() + m_shortFieldWidth + m_close->sizeHint().width() + 2 * kSpacing;
    const int buttonLine = m_symbol->sizeHint().width() + m_apply->sizeHint().width() + m_remove->sizeHint().width() + 2 * kSpacing;
    return {margins.left() + std::max(fieldLine, buttonLine) + margins.right(), QFrame::minimumSizeHint().height()};
}

void HyperlinkPanel::arrange(bool oneLine)
{
    m_oneLine = oneLine;
    m_field->setMinimumWidth(oneLine ? m_roomyFieldWidth : m_shortFieldWidth);
    for (QWidget* button : {static_cast<QWidget*>(m_apply), static_cast<QWidget*>(m_remove)}) {
        m_fieldLine->removeWidget(button);
        m_buttonLine->removeWidget(button);
    }
    if (oneLine) {
        const int afterField = m_fieldLine->indexOf(m_field) + 1;
        m_fieldLine->insertWidget(afterField, m_apply);
        m_fieldLine->insertWidget(afterField + 1, m_remove);
    } else {
        m_buttonLine->insertWidget(1, m_apply);
        m_buttonLine->insertWidget(2, m_remove);
    }
    updateGeometry();
}

void HyperlinkPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const bool oneLine = width() >= oneLineWidth();
    if (oneLine != m_oneLine)
        arrange(oneLine);
}

void HyperlinkPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit closeRequested();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace quillmark
