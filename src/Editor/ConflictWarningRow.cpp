#include "Editor/ConflictWarningRow.h"

#include "Editor/EditorStyle.h"
#include "Widgets/PaletteFollower.h"
#include "Widgets/SymbolGlyph.h"
#include "Widgets/TextStyle.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace quillmark {

namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 5;
constexpr int spacing = 6;
// The narrowest text column worth wrapping into. Beside the button it must also be as wide as the
// button and need no more than two lines, or the button moves under it.
constexpr int narrowestText = 48;
// The warning's colour at this opacity fills the row behind its texts.
constexpr double kFillOpacity = 0.08;

} // namespace

ConflictWarningRow::ConflictWarningRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("conflictWarning"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QFont caption = EditorStyle::font(EditorStyle::Font::caption, font());
    m_symbol = new SymbolGlyph(QString(), QFontMetrics(caption).height(), this);
    m_text = EditorStyle::plainLabel(QString(), this);
    m_text->setObjectName(QStringLiteral("conflictText"));
    m_text->setFont(caption);
    m_text->setWordWrap(true);
    m_go = new QPushButton(QStringLiteral("Go to snippet \u2192"), this);
    m_go->setObjectName(QStringLiteral("goToSnippetButton"));
    m_go->setFont(EditorStyle::font(EditorStyle::Font::captionBold, font()));
    m_go->setFlat(true);
    m_go->setAutoDefault(false);
    m_go->setCursor(Qt::PointingHandCursor);
    connect(m_go, &QPushButton::clicked, this, [this] {
        if (m_conflict)
            emit goToSnippet(m_conflict->other);
    });
    setConflict(std::nullopt);
}

QColor ConflictWarningRow::color() const
{
    return hue(palette());
}

QColor ConflictWarningRow::hue(const QPalette& palette) const
{
    if (!m_conflict)
        return {};
    return m_conflict->kind == AbbreviationConflict::Kind::duplicate ? TextStyle::red(palette) : TextStyle::orange(palette);
}

QColor ConflictWarningRow::textColor(const QPalette& palette) const
{
    // The texts sit on the row's tinted block, not on the window.
    const QColor tint = hue(palette);
    return TextStyle::readableOn(tint, {TextStyle::tinted(palette.color(QPalette::Window), tint, kFillOpacity)});
}

void ConflictWarningRow::setConflict(const std::optional<AbbreviationConflict>& conflict)
{
    m_conflict = conflict;
    setVisible(conflict.has_value());
    if (!conflict)
        return;
    m_symbol->setSymbol(conflict->symbolName());
    m_symbol->setColor([this](const QPalette& palette) { return hue(palette); });
    m_text->setText(conflict->text());
    EditorStyle::setTextColor(m_text, [this](const QPalette& palette) { return textColor(palette); });
    PaletteFollower::setStyleSheet(m_go, [this](const QPalette& palette) {
        return QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0 2px; }")
            .arg(textColor(palette).name());
    });
    relayout();
}

void ConflictWarningRow::relayout()
{
    updateGeometry();
    // The layouts above cache the heights they computed for their widths; a row that now wraps
    // onto another line needs every one of them to ask again.
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (QLayout* layout = above->layout())
            layout->invalidate();
        if (above->isWindow())
            break;
    }
    arrange();
    update();
}

void ConflictWarningRow::arrange()
{
    const Placement p = place(width());
    m_symbol->setGeometry(p.symbol);
    m_text->setGeometry(p.text);
    m_go->setGeometry(p.button);
}

ConflictWarningRow::Placement ConflictWarningRow::place(int width) const
{
    const QSize symbol = m_symbol->size();
    const QSize button = m_go->sizeHint();
    const int textLeft = horizontalPadding + symbol.width() + spacing;
    const int oneLineText = m_text->fontMetrics().horizontalAdvance(m_text->text()) + 1;
    Placement p;
    if (textLeft + oneLineText + spacing + button.width() + horizontalPadding <= width) {
        // One line: symbol, text, space, button at the trailing end.
        const int line = std::max({symbol.height(), m_text->sizeHint().height(), button.height()});
        p.height = verticalPadding * 2 + line;
        const int middle = verticalPadding + line / 2;
        p.symbol = QRect(QPoint(horizontalPadding, middle - symbol.height() / 2), symbol);
        p.text = QRect(textLeft, verticalPadding, width - textLeft - spacing - button.width() - horizontalPadding, line);
        p.button = QRect(QPoint(width - horizontalPadding - button.width(), middle - button.height() / 2), button);
        return p;
    }
    const int textWidth = std::max(narrowestText, width - textLeft - horizontalPadding);
    const int firstLine = m_text->fontMetrics().height();
    const int wrapped = textWidth - spacing - button.width();
    const int besideHeight = wrapped >= std::max(narrowestText, button.width()) ? m_text->heightForWidth(wrapped) : 0;
    if (besideHeight > 0 && besideHeight <= 2 * firstLine) {
        // The text wraps onto a second line beside the button, which stays on the first.
        const int textHeight = besideHeight;
        p.height = verticalPadding * 2 + std::max(textHeight, button.height());
        p.symbol = QRect(QPoint(horizontalPadding, verticalPadding + (firstLine - symbol.height()) / 2), symbol);
        p.text = QRect(textLeft, verticalPadding, wrapped, textHeight);
        p.button = QRect(QPoint(width - horizontalPadding - button.width(), verticalPadding + (firstLine - button.height()) / 2), button);
        return p;
    }
    // Too narrow for both side by side: the text takes the width, the button goes under it.
    const int textHeight = m_text->heightForWidth(textWidth);
    p.symbol = QRect(QPoint(horizontalPadding, verticalPadding + (firstLine - symbol.height()) / 2), symbol);
    p.text = QRect(textLeft, verticalPadding, textWidth, textHeight);
    p.button = QRect(QPoint(std::max(textLeft, width - horizontalPadding - button.width()), p.text.bottom() + 1 + spacing / 2), button);
    p.height = p.button.bottom() + 1 + verticalPadding;
    return p;
}

QSize ConflictWarningRow::sizeHint() const
{
    const int oneLine = horizontalPadding * 2 + m_symbol->width() + spacing * 2 + m_go->sizeHint().width() +
                        m_text->fontMetrics().horizontalAdvance(m_text->text()) + 1;
    return {oneLine, place(oneLine).height};
}

QSize ConflictWarningRow::minimumSizeHint() const
{
    const int narrowest = horizontalPadding * 2 + m_symbol->width() + spacing + std::max(narrowestText, m_go->sizeHint().width());
    return {narrowest, place(narrowest).height};
}

int ConflictWarningRow::heightForWidth(int width) const
{
    return place(width).height;
}

void ConflictWarningRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void ConflictWarningRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
}

void ConflictWarningRow::paintEvent(QPaintEvent*)
{
    if (!m_conflict)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color();
    fill.setAlphaF(kFillOpacity);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, fill);
}

} // namespace quillmark
