#include "App/WelcomeCalloutView.h"

#include "Widgets/ButtonStyle.h"
#include "Widgets/RoundedCard.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace quillmark {

namespace {

constexpr qreal kCornerRadius = 12;
constexpr int kPadding = 14;
// Room under the card for its shadow (4 down, blurred over 14).
constexpr int kShadowRoom = 18;

QColor cardColor(const QPalette& palette)
{
    return palette.color(QPalette::Base);
}

QPainterPath cardShape(const QRectF& rect)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    return shape;
}

QLabel* wrappedLabel(const QString& text, Qt::TextFormat format, TextStyle::Style style, TextStyle::Tone tone, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(format);
    label->setText(text);
    label->setWordWrap(true);
    TextStyle::apply(label, style, tone);
    return label;
}

} // namespace

namespace UpwardArrow {

QPainterPath path(const QRectF& rect)
{
    QPainterPath outline;
    outline.moveTo(rect.center().x(), rect.top());
    outline.lineTo(rect.right(), rect.bottom());
    outline.lineTo(rect.left(), rect.bottom());
    outline.closeSubpath();
    return outline;
}

} // namespace UpwardArrow

WelcomeCalloutView::WelcomeCalloutView(qreal arrowRightInset, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_arrowRightInset(arrowRightInset), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("welcomeCalloutView"));
    setAttribute(Qt::WA_TranslucentBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kShadowRoom);
    column->setSpacing(0);
    // The arrow is painted in this gap, half a point over the card so that no seam shows.
    column->addSpacing(arrowSize.height());

    m_card = new RoundedCard({.radius = kCornerRadius,
                              .fill = cardColor,
                              .outline =
                                  [](const QPalette& palette) {
                                      QColor border = palette.color(QPalette::WindowText);
                                      border.setAlphaF(0.1);
                                      return border;
                                  },
                              .outlineWidth = 0.5},
                             this);
    m_card->setObjectName(QStringLiteral("welcomeCard"));
    m_card->setFixedWidth(cardWidth);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    card->setSpacing(8);

    auto* headline = new QHBoxLayout;
    headline->setSpacing(8);
    auto* symbol = new QLabel(m_card);
    symbol->setObjectName(QStringLiteral("welcomeSymbol"));
    const int symbolSize = QFontMetrics(TextStyle::font(TextStyle::Style::title3, QApplication::font())).height();
    SymbolIcon::showTinted(symbol, QStringLiteral("text.cursor"), symbolSize, TextStyle::accent);
    headline->addWidget(symbol, 0, Qt::AlignVCenter);
    QLabel* title = wrappedLabel(QStringLiteral("Quillmark is in your tray"), Qt::PlainText, TextStyle::Style::headline,
                                 TextStyle::Tone::primary, m_card);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    headline->addWidget(title, 1, Qt::AlignVCenter);
    card->addLayout(headline);

    QLabel* how = wrappedLabel(QStringLiteral("Click the icon above to open your snippets and create your first text expansion."),
                               Qt::PlainText, TextStyle::Style::subheadline, TextStyle::Tone::secondary, m_card);
    how->setObjectName(QStringLiteral("welcomeHowTo"));
    card->addWidget(how);
    QLabel* crowded = wrappedLabel(
        QStringLiteral("Can't see the icon? Your panel may have no tray. **AppIndicator** (GNOME) or a **System Tray** applet can add one."),
        Qt::MarkdownText, TextStyle::Style::caption, TextStyle::Tone::tertiary, m_card);
    crowded->setObjectName(QStringLiteral("welcomeCrowdedHint"));
    card->addWidget(crowded);

    card->addSpacing(2);
    m_gotIt = new QPushButton(QStringLiteral("Got it"), m_card);
    m_gotIt->setObjectName(QStringLiteral("gotItButton"));
    m_gotIt->setAutoDefault(false);
    m_gotIt->setFocusPolicy(Qt::NoFocus);
    m_gotIt->setFont(TextStyle::font(TextStyle::Style::subheadline, QApplication::font()));
    ButtonStyle::makeProminent(m_gotIt);
    connect(m_gotIt, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    card->addWidget(m_gotIt, 0, Qt::AlignLeft);
    column->addWidget(m_card, 0, Qt::AlignHCenter);

    auto* shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 4);
    m_card->setGraphicsEffect(shadow);
}

QRectF WelcomeCalloutView::arrowRect() const
{
    const qreal centre = width() - m_arrowRightInset;
    return QRectF(centre - arrowSize.width() / 2.0, 0.5, arrowSize.width(), arrowSize.height());
}

QRegion WelcomeCalloutView::opaqueShape() const
{
    const QRegion arrow(UpwardArrow::path(arrowRect()).toFillPolygon().toPolygon());
    const QRegion card(cardShape(QRectF(m_card->geometry())).toFillPolygon().toPolygon());
    return arrow.united(card);
}

void WelcomeCalloutView::setCutToShape(bool cut)
{
    m_cutToShape = cut;
    if (cut)
        setMask(opaqueShape());
    else
        clearMask();
}

void WelcomeCalloutView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The card has its new place by now: the layout follows a resize before the widget hears of it.
    if (m_cutToShape)
        setMask(opaqueShape());
}

void WelcomeCalloutView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(UpwardArrow::path(arrowRect()), cardColor(palette()));
}

} // namespace quillmark
