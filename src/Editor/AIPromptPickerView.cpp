#include "Editor/AIPromptPickerView.h"

#include "AI/AIService.h"
#include "Editor/EditorStyle.h"
#include "Editor/FilledDot.h"
#include "Editor/SheetParts.h"
#include "Widgets/BusyIndicator.h"
#include "Widgets/ButtonStyle.h"
#include "Widgets/CutTexts.h"
#include "Widgets/Divider.h"
#include "Widgets/TextStyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {

constexpr int kInset = 14;

// An example row: the turn arrow, the label, and the hover highlight behind them.
class ExampleRow final : public QAbstractButton {
public:
    ExampleRow(const AIPromptExample& example, QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("aiExampleRow"));
        setText(example.label);
        setAccessibleName(example.label);
        setProperty("macro", AIPromptPickerView::macroFor(example.prompt));
        setFont(TextStyle::font(TextStyle::Style::subheadline, font()));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override { return {AIPromptPickerView::kWidth, fontMetrics().height() + 12}; }
    bool isHovered() const { return underMouse(); }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (underMouse()) {
            QColor highlight = EditorStyle::accent(palette());
            highlight.setAlphaF(0.08);
            painter.fillRect(rect(), highlight);
        }
        QRect inner = rect().adjusted(kInset, 6, -kInset, -6);
        const QFont caption = TextStyle::font(TextStyle::Style::caption, font());
        const int side = QFontMetrics(caption).ascent();
        const QIcon arrow = EditorStyle::symbolIcon(QStringLiteral("arrow.turn.down.right"), EditorStyle::secondary(palette()));
        if (!arrow.isNull())
            arrow.paint(&painter, QRect(inner.left() + (14 - side) / 2, inner.center().y() - side / 2, side, side));
        inner.setLeft(inner.left() + 14 + 8);
        painter.setPen(palette().color(QPalette::WindowText));
        CutTexts cut;
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, cut.fit(fontMetrics(), text(), inner.width()));
        cut.showAsToolTipOf(this);
    }
};

QLabel* styled(const QString& text, TextStyle::Style style, TextStyle::Tone tone, QWidget* parent)
{
    auto* label = EditorStyle::plainLabel(text, parent);
    TextStyle::apply(label, style, tone);
    return label;
}

} // namespace

const QList<AIPromptExample>& AIPromptExample::examples()
{
    static const QList<AIPromptExample> table{
        {QUuid::createUuid(), QStringLiteral("Rewrite in a professional tone"),
         QStringLiteral("Rewrite the following in a professional tone: {clipboard}")},
        {QUuid::createUuid(), QStringLiteral("Summarize clipboard"), QStringLiteral("Summarize this in 2\u20133 sentences: {clipboard}")},
        {QUuid::createUuid(), QStringLiteral("Write a reply about a topic"), QStringLiteral("Write a brief, friendly reply about {fill:Topic}")},
        {QUuid::createUuid(), QStringLiteral("Translate clipboard"),
         QStringLiteral("Translate the following to {fill:Language}: {clipboard}")},
        {QUuid::createUuid(), QStringLiteral("Fix grammar and spelling"), QStringLiteral("Fix any grammar and spelling errors in: {clipboard}")},
        {QUuid::createUuid(), QStringLiteral("Make it shorter"),
         QStringLiteral("Rewrite this more concisely, keeping the same meaning: {clipboard}")},
    };
    return table;
}

QString AIPromptPickerView::macroFor(const QString& prompt)
{
    return QStringLiteral("{ai: ") + prompt + QLatin1Char('}');
}

AIPromptPickerView::AIPromptPickerView(std::function<void(const QString&)> onInsert, std::function<void()> onDismiss,
                                       AIService& aiService, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_onInsert(std::move(onInsert)), m_onDismiss(std::move(onDismiss)), m_ai(aiService)
{
    setObjectName(QStringLiteral("aiPromptPicker"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(makeDivider(this));
    column->addWidget(makeExamples());
    column->addSpacing(6);
    column->addWidget(makeDivider(this));
    column->addWidget(makeBottomRow());

    connect(&m_ai, &AIService::providerChanged, this, &AIPromptPickerView::updateHeader);
    connect(&m_ai, &AIService::modelChanged, this, &AIPromptPickerView::updateHeader);
    connect(&m_ai, &AIService::connectionStatusChanged, this, &AIPromptPickerView::updateHeader);
    updateHeader();
    adjustSize();
}

QWidget* AIPromptPickerView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kInset, kInset, kInset, 10);
    row->setSpacing(8);

    QFont semibold = TextStyle::font(TextStyle::Style::body, font());
    semibold.setWeight(QFont::DemiBold);
    auto* symbol = new QLabel(header);
    EditorStyle::setSymbolPixmap(symbol, QStringLiteral("sparkles"), QFontMetrics(semibold).ascent(), EditorStyle::accent);
    row->addWidget(symbol);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = EditorStyle::plainLabel(QStringLiteral("AI Macro"), header);
    title->setFont(semibold);
    titles->addWidget(title);
    m_providerLine = styled(QString(), TextStyle::Style::caption, TextStyle::Tone::secondary, header);
    m_providerLine->setObjectName(QStringLiteral("aiProviderLine"));
    titles->addWidget(m_providerLine);
    row->addLayout(titles, 1);

    m_indicator = new QStackedWidget(header);
    m_indicator->setFixedSize(12, 12);
    auto* dot = new FilledDot(7, m_indicator);
    dot->setObjectName(QStringLiteral("connectionDot"));
    auto* dotHolder = new QWidget(m_indicator);
    auto* dotLayout = new QHBoxLayout(dotHolder);
    dotLayout->setContentsMargins(0, 0, 0, 0);
    dotLayout->addWidget(dot, 0, Qt::AlignCenter);
    m_dot = dot;
    m_spinner = new BusyIndicator(12, m_indicator);
    m_spinner->setObjectName(QStringLiteral("connectionSpinner"));
    m_indicator->addWidget(dotHolder);
    m_indicator->addWidget(m_spinner);
    row->addWidget(m_indicator, 0, Qt::AlignVCenter);

    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setAutoRaise(true);
    m_close->setAccessibleName(QStringLiteral("Close"));
    const auto tertiary = [](const QPalette& palette) { return TextStyle::color(TextStyle::Tone::tertiary, palette); };
    if (!EditorStyle::setSymbolIcon(m_close, QStringLiteral("xmark.circle.fill"), tertiary))
        m_close->setText(QStringLiteral("\u2715"));
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    row->addWidget(m_close);
    return header;
}

QWidget* AIPromptPickerView::makeExamples()
{
    auto* examples = new QWidget(this);
    auto* rows = new QVBoxLayout(examples);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* heading = styled(QStringLiteral("Quick-start examples").toUpper(), TextStyle::Style::caption,
                           TextStyle::Tone::secondary, examples);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setContentsMargins(kInset, 10, kInset, 4);
    rows->addWidget(heading);
    for (const AIPromptExample& example : AIPromptExample::examples()) {
        auto* row = new ExampleRow(example, examples);
        const QString macro = macroFor(example.prompt);
        connect(row, &QAbstractButton::clicked, this, [this, macro] {
            if (m_onInsert)
                m_onInsert(macro);
        });
        rows->addWidget(row);
        m_rows << row;
    }
    return examples;
}

QWidget* AIPromptPickerView::makeBottomRow()
{
    auto* bottom = new QWidget(this);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(kInset, 10, kInset, 10);
    auto* hint = styled(QStringLiteral("Or insert a blank prompt and type your own"), TextStyle::Style::caption,
                        TextStyle::Tone::secondary, bottom);
    // Wraps rather than slide under the button where a larger font leaves no room for one line.
    hint->setWordWrap(true);
    row->addWidget(hint, 1);
    m_insert = SheetParts::makeButton(QStringLiteral("Insert"), false, bottom);
    m_insert->setObjectName(QStringLiteral("insertBlankButton"));
    m_insert->setFont(TextStyle::font(TextStyle::Style::subheadline, font()));
    ButtonStyle::makeProminent(m_insert, QStringLiteral("sparkles"));
    const int side = QFontMetrics(m_insert->font()).ascent();
    m_insert->setIconSize(QSize(side, side));
    m_insert->setToolTip(QStringLiteral("Insert a blank AI macro (Ctrl+Return)"));
    row->addWidget(m_insert);
    const auto insertBlank = [this] {
        if (m_onInsert)
            m_onInsert(QStringLiteral("{ai: }"));
    };
    connect(m_insert, &QPushButton::clicked, this, insertBlank);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, insertBlank);
    }
    return bottom;
}

QWidget* AIPromptPickerView::connectionIndicator() const
{
    return m_indicator;
}

bool AIPromptPickerView::showsSpinner() const
{
    return m_indicator->currentIndex() == 1;
}

QColor AIPromptPickerView::dotColor() const
{
    return m_dot->color();
}

void AIPromptPickerView::updateHeader()
{
    m_providerLine->setText(displayName(m_ai.provider()) + QStringLiteral(" \u00B7 ") + m_ai.model());
    const AIConnectionStatus status = m_ai.connectionStatus();
    switch (status.kind()) {
    case AIConnectionStatus::Kind::ok:
        m_dot->setColor(TextStyle::green(palette()));
        m_indicator->setToolTip(QStringLiteral("Connected"));
        break;
    case AIConnectionStatus::Kind::error:
        m_dot->setColor(TextStyle::red(palette()));
        m_indicator->setToolTip(QStringLiteral("Connection error \u2014 check Settings \u2192 AI Macros"));
        break;
    case AIConnectionStatus::Kind::unknown: {
        QColor faint = EditorStyle::secondary(palette());
        faint.setAlphaF(faint.alphaF() * 0.4);
        m_dot->setColor(faint);
        m_indicator->setToolTip(QStringLiteral("Not yet tested \u2014 use Test Connection in Settings \u2192 AI Macros"));
        break;
    }
    case AIConnectionStatus::Kind::testing:
        m_indicator->setToolTip(QString());
        break;
    }
    m_indicator->setCurrentIndex(status.kind() == AIConnectionStatus::Kind::testing ? 1 : 0);
}

void AIPromptPickerView::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    emit closed();
}

} // namespace quillmark
