#include "Expansion/Panels/AIGeneratingPanel.h"

#include "Expansion/TextExpansionService.h"
#include "Platform/FocusedElementFrame.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"
#include "Widgets/OnScreen.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace quillmark {

QPointer<AIGeneratingPanel> AIGeneratingPanel::s_current;

namespace {

constexpr int kMargin = 8;
constexpr int kCornerInsetX = 268;
constexpr int kCornerInsetBottom = 20;
constexpr int kPaddingX = 14;
constexpr int kPaddingY = 9;
constexpr int kSpacing = 8;
constexpr int kSymbolSize = 12;
constexpr qreal kRadius = 10;

FocusedElementFrame* s_frames = nullptr;

class PanelIndicator final : public GeneratingIndicator {
public:
    void show() override { AIGeneratingPanel::show(); }
    void hide() override { AIGeneratingPanel::hide(); }
};

// The body text of the desktop.
QFont textFont(const QFont& base)
{
    return TextStyle::font(TextStyle::Style::body, base);
}

// Runs `work` on the main thread, after everything queued there before it.
void queue(std::function<void()> work)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

GeneratingIndicator& AIGeneratingPanel::indicator()
{
    static PanelIndicator instance;
    return instance;
}

void AIGeneratingPanel::install(TextExpansionService& engine, FocusedElementFrame& frames)
{
    s_frames = &frames;
    engine.setGeneratingIndicator(&indicator());
}

AIGeneratingPanel* AIGeneratingPanel::current()
{
    return s_current.data();
}

void AIGeneratingPanel::show()
{
    queue([] {
        if (s_current)
            delete s_current.data();
        s_current = new AIGeneratingPanel();
        s_current->placeAndShow();
    });
}

void AIGeneratingPanel::hide()
{
    queue([] {
        if (s_current)
            delete s_current.data();
    });
}

std::optional<QPoint> AIGeneratingPanel::placement(const std::optional<QRect>& element, const std::optional<QRect>& screen,
                                                   const std::optional<QRect>& availableArea)
{
    if (element) {
        const int bottom = element->y() + element->height();
        if (!screen)
            return QPoint(std::max(kMargin, std::min(element->x(), 540)), bottom + kMargin);
        const int x = std::max(screen->x() + kMargin, std::min(element->x(), screen->x() + screen->width() - kWidth));
        const int y = std::min(bottom + kMargin, screen->y() + screen->height() - kMargin - kHeight);
        return QPoint(x, y);
    }
    if (availableArea) {
        return QPoint(availableArea->x() + availableArea->width() - kCornerInsetX,
                      availableArea->y() + availableArea->height() - kCornerInsetBottom - kHeight);
    }
    return std::nullopt;
}

AIGeneratingPanel::AIGeneratingPanel()
    // A tooltip-type window is left alone by the window manager, so it is never given the focus,
    // and it is not part of any window list.
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput)
{
    setObjectName(QStringLiteral("AIGeneratingPanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);
    setAccessibleName(QStringLiteral("Quillmark is generating"));
    m_dots.setInterval(kDotInterval);
    connect(&m_dots, &QTimer::timeout, this, &AIGeneratingPanel::tick);
    updateMask();
}

void AIGeneratingPanel::placeAndShow()
{
    const std::optional<QRect> element = s_frames ? s_frames->focusedElementRect() : std::nullopt;
    const QScreen* screen = element ? QGuiApplication::screenAt(element->topLeft()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const std::optional<QPoint> origin =
        placement(element, screen ? std::optional<QRect>(screen->geometry()) : std::nullopt,
                  screen ? std::optional<QRect>(OnScreen::availableArea(screen)) : std::nullopt);
    if (origin)
        move(*origin);
    QWidget::show();
    m_dots.start();
}

QString AIGeneratingPanel::text() const
{
    return QStringLiteral("Quillmark is generating") + QString(m_dotCount, QLatin1Char('.'));
}

void AIGeneratingPanel::tick()
{
    m_dotCount = m_dotCount % 3 + 1;
    update();
}

QRect AIGeneratingPanel::capsuleRect() const
{
    // As wide as the text with all three dots, so the capsule keeps its size while they count.
    const QFontMetrics metrics(textFont(font()));
    const int width = kPaddingX + kSymbolSize + kSpacing
                      + metrics.horizontalAdvance(QStringLiteral("Quillmark is generating...")) + kPaddingX;
    const int height = std::min(kHeight, metrics.height() + 2 * kPaddingY);
    return QRect(0, (kHeight - height) / 2, std::min(width, kWidth), height);
}

void AIGeneratingPanel::updateMask()
{
    // Without a compositor nothing is see-through, so only the capsule belongs to the window.
    QBitmap shape(size());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setBrush(Qt::color1);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(capsuleRect(), kRadius, kRadius);
    painter.end();
    setMask(shape);
}

void AIGeneratingPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateMask();
    QWidget::changeEvent(event);
}

void AIGeneratingPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(capsuleRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(capsule, kRadius, kRadius);
    QColor background = palette().color(QPalette::Window);
    background.setAlphaF(0.96);
    painter.fillPath(shape, background);
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.1);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(shape);

    const QRect inner = capsuleRect().adjusted(kPaddingX, 0, -kPaddingX, 0);
    const QPixmap symbol = SymbolIcon::tinted(QStringLiteral("sparkles"), kSymbolSize, TextStyle::accent(palette()),
                                              devicePixelRatioF());
    if (!symbol.isNull())
        painter.drawPixmap(QPoint(inner.left(), inner.center().y() - kSymbolSize / 2 + 1), symbol);
    painter.setFont(textFont(font()));
    painter.setPen(TextStyle::color(TextStyle::Tone::secondary, palette()));
    painter.drawText(inner.adjusted(kSymbolSize + kSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace quillmark
