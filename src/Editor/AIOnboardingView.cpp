#include "Editor/AIOnboardingView.h"

#include "AI/AIService.h"
#include "AI/ChatProtocol.h"
#include "Editor/EditorStyle.h"
#include "Editor/FilledDot.h"
#include "Editor/SheetParts.h"
#include "Settings/ConnectionErrorRow.h"
#include "Settings/KeyPageLink.h"
#include "Widgets/BusyIndicator.h"
#include "Widgets/CutTexts.h"
#include "Widgets/Divider.h"
#include "Widgets/InlineMarkdown.h"
#include "Widgets/PaletteFollower.h"
#include "Widgets/RoundedCard.h"
#include "Widgets/SymbolGlyph.h"
#include "Widgets/TextStyle.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {

constexpr int kContentInset = 24;

// A literal text of the sheet, with its inline Markdown styling.
QLabel* literal(const QString& text, TextStyle::Style style, TextStyle::Tone tone, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(inlineMarkdownHtml(text));
    label->setWordWrap(true);
    TextStyle::apply(label, style, tone);
    return label;
}

// A text built from values (a provider's name, a reply), shown as it is.
QLabel* plain(const QString& text, TextStyle::Style style, TextStyle::Tone tone, QWidget* parent)
{
    auto* label = EditorStyle::plainLabel(text, parent);
    label->setWordWrap(true);
    TextStyle::apply(label, style, tone);
    return label;
}

void setBold(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

void setColor(QWidget* widget, Tint tint)
{
    TextStyle::setTextColor(widget, std::move(tint), {QPalette::WindowText});
}

QLabel* symbolLabel(const QString& symbol, Tint tint, int side, QWidget* parent)
{
    auto* label = new QLabel(parent);
    if (EditorStyle::hasSymbol(symbol))
        EditorStyle::setSymbolPixmap(label, symbol, side, std::move(tint));
    label->setFixedWidth(std::max(side, 1));
    return label;
}

QPushButton* plainButton(const QString& text, QWidget* parent)
{
    QPushButton* button = SheetParts::makeButton(text, false, parent);
    button->setFlat(true);
    TextStyle::setTextColor(button, EditorStyle::secondary, {QPalette::ButtonText});
    return button;
}

QVBoxLayout* column(QWidget* widget, int spacing, int inset = 0)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(spacing);
    return layout;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// A faint shade of a colour of the palette, for the rounded boxes of the sheet (the example, the
// billing note).
Tint faint(QColor (*color)(const QPalette&), qreal alpha)
{
    return [color, alpha](const QPalette& palette) { return withAlpha(color(palette), alpha); };
}

QString providerSymbol(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return QStringLiteral("brain");
    case AIProvider::anthropic:
        return QStringLiteral("sparkles");
    case AIProvider::ollama:
        return QStringLiteral("desktopcomputer");
    case AIProvider::custom:
        return QStringLiteral("network");
    case AIProvider::grok:
        break;
    }
    return QStringLiteral("sparkles");
}

// A provider of step 2: its symbol, name and description, a check mark while selected.
class ProviderRow final : public QAbstractButton {
public:
    ProviderRow(AIProvider provider, QWidget* parent) : QAbstractButton(parent), m_provider(provider)
    {
        setObjectName(QStringLiteral("providerRow"));
        setText(displayName(provider));
        setAccessibleName(displayName(provider));
        setAccessibleDescription(AIOnboardingView::providerDescription(provider));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    AIProvider provider() const { return m_provider; }

    QSize sizeHint() const override
    {
        const int lines = QFontMetrics(nameFont()).height() + 2 + QFontMetrics(captionFont()).height();
        return {AIOnboardingView::kWidth - 2 * kContentInset, lines + 20};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = EditorStyle::accent(palette());
        const QColor secondary = EditorStyle::secondary(palette());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, isChecked() ? withAlpha(accent, 0.08) : withAlpha(secondary, 0.05));
        painter.setPen(QPen(isChecked() ? withAlpha(accent, 0.35) : withAlpha(secondary, 0.12), 1));
        painter.drawPath(shape);

        QRect inner = rect().adjusted(10, 10, -10, -10);
        const QFont symbolFont = TextStyle::font(TextStyle::Style::title3, font());
        const int symbolSide = QFontMetrics(symbolFont).ascent();
        const QIcon symbol = EditorStyle::symbolIcon(providerSymbol(m_provider), accent);
        if (!symbol.isNull())
            symbol.paint(&painter, QRect(inner.left() + (26 - symbolSide) / 2, inner.center().y() - symbolSide / 2, symbolSide, symbolSide));
        inner.setLeft(inner.left() + 26 + 12);
        if (isChecked()) {
            const int side = QFontMetrics(font()).ascent();
            const QIcon check = EditorStyle::symbolIcon(QStringLiteral("checkmark.circle.fill"), accent);
            if (!check.isNull())
                check.paint(&painter, QRect(inner.right() - side, inner.center().y() - side / 2, side, side));
            inner.setRight(inner.right() - side - 12);
        }
        const QFontMetrics name(nameFont());
        const QFontMetrics caption(captionFont());
        const int top = inner.center().y() - (name.height() + 2 + caption.height()) / 2;
        painter.setFont(nameFont());
        painter.setPen(palette().color(QPalette::WindowText));
        CutTexts cut;
        painter.drawText(QRect(inner.left(), top, inner.width(), name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         cut.fit(name, text(), inner.width()));
        painter.setFont(captionFont());
        painter.setPen(secondary);
        painter.drawText(QRect(inner.left(), top + name.height() + 2, inner.width(), caption.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, cut.fit(caption, AIOnboardingView::providerDescription(m_provider), inner.width()));
        cut.showAsToolTipOf(this);
    }

private:
    QFont nameFont() const
    {
        QFont semibold = TextStyle::font(TextStyle::Style::body, font());
        semibold.setWeight(QFont::DemiBold);
        return semibold;
    }
    QFont captionFont() const { return TextStyle::font(TextStyle::Style::caption, font()); }

    AIProvider m_provider;
};

} // namespace

QList<AIProvider> AIOnboardingView::offeredProviders()
{
    return {AIProvider::openAI, AIProvider::anthropic, AIProvider::ollama, AIProvider::custom};
}

QString AIOnboardingView::providerDescription(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return QStringLiteral("GPT-4o mini and other OpenAI models");
    case AIProvider::anthropic:
        return QStringLiteral("Claude models \u2014 fast, capable, safe");
    case AIProvider::ollama:
        return QStringLiteral("Run models locally \u2014 no API key needed");
    case AIProvider::custom:
        return QStringLiteral("Any OpenAI-compatible API endpoint");
    case AIProvider::grok:
        break;
    }
    return {};
}

QString AIOnboardingView::billingText(AIProvider provider)
{
    return QStringLiteral("API access is billed separately by ") + displayName(provider)
           + QStringLiteral(" and is not included with a ChatGPT Plus, Claude Pro, or similar subscription. You'll need to "
                            "create an API account and add credits \u2014 costs are typically fractions of a cent per expansion.");
}

AIOnboardingView::AIOnboardingView(std::function<void()> onDismiss, AIService& aiService, OpenUrl openUrl, QWidget* parent)
    : QDialog(parent),
      m_onDismiss(std::move(onDismiss)),
      m_ai(aiService),
      m_openUrl(std::move(openUrl)),
      m_selectedProvider(aiService.provider())
{
    setObjectName(QStringLiteral("aiOnboardingSheet"));
    setWindowTitle(QStringLiteral("AI Macros"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(makeStepIndicator());
    layout->addWidget(makeDivider(this));
    for (QWidget* page : {makeIntroduction(), makeProviderChoice(), makeConfiguration()}) {
        page->setFixedWidth(kWidth);
        layout->addWidget(page);
        m_pages << page;
    }

    connect(&m_ai, &AIService::availableModelsChanged, this, &AIOnboardingView::updateModels);
    connect(&m_ai, &AIService::isFetchingModelsChanged, this, &AIOnboardingView::updateModels);
    connect(&m_ai, &AIService::modelChanged, this, &AIOnboardingView::updateModels);
    connect(&m_ai, &AIService::ollamaDetectedChanged, this, &AIOnboardingView::updateConfiguration);
    connect(&m_ai, &AIService::connectionStatusChanged, this, &AIOnboardingView::updateConnection);
    loadKeyField();
    updateSteps();
}

AIOnboardingView::~AIOnboardingView() = default;

QWidget* AIOnboardingView::makeStepIndicator()
{
    auto* indicator = new QWidget(this);
    indicator->setFixedWidth(kWidth);
    auto* row = new QHBoxLayout(indicator);
    row->setContentsMargins(kContentInset, 20, kContentInset, 16);
    row->setSpacing(6);
    for (int i = 0; i < 3; ++i) {
        auto* dot = new FilledDot(7, indicator);
        dot->setObjectName(QStringLiteral("stepDot%1").arg(i + 1));
        row->addWidget(dot);
        m_dots << dot;
    }
    row->addStretch(1);
    m_close = new QToolButton(indicator);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setAutoRaise(true);
    m_close->setAccessibleName(QStringLiteral("Close"));
    if (!EditorStyle::setSymbolIcon(m_close, QStringLiteral("xmark.circle.fill"),
                                    [](const QPalette& palette) { return TextStyle::color(TextStyle::Tone::tertiary, palette); }))
        m_close->setText(QStringLiteral("\u2715"));
    const int side = QFontMetrics(TextStyle::font(TextStyle::Style::title3, font())).ascent();
    m_close->setIconSize(QSize(side, side));
    connect(m_close, &QToolButton::clicked, this, &AIOnboardingView::dismiss);
    row->addWidget(m_close);
    return indicator;
}

QWidget* AIOnboardingView::makeIntroduction()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("introductionStep"));
    QVBoxLayout* content = column(page, 18, kContentInset);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    const int symbolSide = QFontMetrics(TextStyle::font(TextStyle::Style::title2, font())).ascent();
    titleRow->addWidget(symbolLabel(QStringLiteral("sparkles"), EditorStyle::accent, symbolSide, page));
    QLabel* title = literal(QStringLiteral("AI Macros"), TextStyle::Style::title3, TextStyle::Tone::primary, page);
    setBold(title);
    titleRow->addWidget(title, 1);
    heading->addLayout(titleRow);
    heading->addWidget(literal(QStringLiteral("Generate dynamic text using AI every time a snippet expands."),
                               TextStyle::Style::body, TextStyle::Tone::secondary, page));
    content->addLayout(heading);

    const Tint exampleFill = faint(EditorStyle::secondary, 0.06);
    auto* example = new RoundedCard(
        {.radius = 10, .fill = exampleFill, .outline = faint(EditorStyle::secondary, 0.15)}, page);
    example->setObjectName(QStringLiteral("exampleBox"));
    QVBoxLayout* exampleColumn = column(example, 8, 12);
    auto* exampleTitle = new QHBoxLayout;
    exampleTitle->setSpacing(4);
    const QFont captionBold = [&] {
        QFont f = TextStyle::font(TextStyle::Style::caption, font());
        f.setBold(true);
        return f;
    }();
    exampleTitle->addWidget(symbolLabel(QStringLiteral("lightbulb"), EditorStyle::secondary, QFontMetrics(captionBold).ascent(), example));
    QLabel* exampleLabel = literal(QStringLiteral("Example"), TextStyle::Style::caption, TextStyle::Tone::secondary, example);
    setBold(exampleLabel);
    exampleTitle->addWidget(exampleLabel, 1);
    exampleColumn->addLayout(exampleTitle);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addWidget(literal(QStringLiteral("Snippet abbreviation:  **myemail**"), TextStyle::Style::caption,
                             TextStyle::Tone::primary, example));
    lines->addWidget(literal(QStringLiteral("Snippet content:"), TextStyle::Style::caption, TextStyle::Tone::primary, example));
    const Tint macroFill = faint(EditorStyle::accent, 0.08);
    auto* macroBox = new RoundedCard({.radius = 6, .fill = macroFill}, example);
    QVBoxLayout* macroColumn = column(macroBox, 0);
    macroColumn->setContentsMargins(8, 4, 8, 4);
    QLabel* macro = plain(QStringLiteral("{ai: Write a professional sign-off for an email about {fill:Topic}}"),
                          TextStyle::Style::caption, TextStyle::Tone::primary, macroBox);
    macro->setObjectName(QStringLiteral("exampleMacro"));
    macro->setFont(EditorStyle::font(EditorStyle::Font::monospacedCaption, font()));
    // On the accent-tinted box inside the example's box, not on the window.
    setColor(macro, [exampleFill, macroFill](const QPalette& palette) {
        const QColor behind = TextStyle::tinted(TextStyle::tinted(palette.color(QPalette::Window), exampleFill(palette), 1),
                                                macroFill(palette), 1);
        return TextStyle::readableOn(EditorStyle::accent(palette), {behind});
    });
    macroColumn->addWidget(macro);
    lines->addWidget(macroBox);
    exampleColumn->addLayout(lines);
    content->addWidget(example);

    content->addWidget(literal(QStringLiteral("When you type **myemail**, Quillmark asks for the topic, sends your prompt to AI, "
                                              "and pastes the generated text instantly."),
                               TextStyle::Style::caption, TextStyle::Tone::secondary, page));
    content->addStretch(1);

    auto* buttons = new QHBoxLayout;
    m_skip = plainButton(QStringLiteral("Skip for now"), page);
    m_skip->setObjectName(QStringLiteral("skipButton"));
    connect(m_skip, &QPushButton::clicked, this, &AIOnboardingView::dismiss);
    m_getStarted = SheetParts::makeButton(QStringLiteral("Get Started"), true, page);
    m_getStarted->setObjectName(QStringLiteral("getStartedButton"));
    connect(m_getStarted, &QPushButton::clicked, this, [this] { setStep(2); });
    buttons->addWidget(m_skip);
    buttons->addStretch(1);
    buttons->addWidget(m_getStarted);
    content->addLayout(buttons);
    return page;
}

QWidget* AIOnboardingView::makeProviderChoice()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("providerStep"));
    QVBoxLayout* content = column(page, 18, kContentInset);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    QLabel* title = literal(QStringLiteral("Choose a Provider"), TextStyle::Style::title3, TextStyle::Tone::primary, page);
    setBold(title);
    heading->addWidget(title);
    heading->addWidget(literal(QStringLiteral("Select the AI service you want to use."), TextStyle::Style::subheadline,
                               TextStyle::Tone::secondary, page));
    content->addLayout(heading);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (AIProvider provider : offeredProviders()) {
        auto* row = new ProviderRow(provider, page);
        connect(row, &QAbstractButton::clicked, this, [this, provider] { selectProvider(provider); });
        rows->addWidget(row);
        m_providerRows << row;
    }
    content->addLayout(rows);
    content->addStretch(1);

    auto* buttons = new QHBoxLayout;
    m_backToIntro = plainButton(QStringLiteral("Back"), page);
    m_backToIntro->setObjectName(QStringLiteral("backButton"));
    connect(m_backToIntro, &QPushButton::clicked, this, [this] { setStep(1); });
    m_next = SheetParts::makeButton(QStringLiteral("Next"), true, page);
    m_next->setObjectName(QStringLiteral("nextButton"));
    connect(m_next, &QPushButton::clicked, this, &AIOnboardingView::continueToConfiguration);
    buttons->addWidget(m_backToIntro);
    buttons->addStretch(1);
    buttons->addWidget(m_next);
    content->addLayout(buttons);
    return page;
}

QWidget* AIOnboardingView::makeConfiguration()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("configurationStep"));
    QVBoxLayout* content = column(page, 16, kContentInset);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    m_configureTitle = plain(QString(), TextStyle::Style::title3, TextStyle::Tone::primary, page);
    m_configureTitle->setObjectName(QStringLiteral("configureTitle"));
    setBold(m_configureTitle);
    heading->addWidget(m_configureTitle);
    heading->addWidget(literal(QStringLiteral("Add your API key and pick a model."), TextStyle::Style::subheadline,
                               TextStyle::Tone::secondary, page));
    content->addLayout(heading);

    m_billingNote = new RoundedCard({.radius = 8, .fill = faint(EditorStyle::secondary, 0.06)}, page);
    m_billingNote->setObjectName(QStringLiteral("billingNote"));
    auto* billingRow = new QHBoxLayout(m_billingNote);
    billingRow->setContentsMargins(10, 10, 10, 10);
    billingRow->setSpacing(6);
    const int captionSide = QFontMetrics(TextStyle::font(TextStyle::Style::caption, font())).ascent();
    auto* info = new SymbolGlyph(QStringLiteral("info.circle"), QSize(captionSide, captionSide), m_billingNote);
    info->setColor(EditorStyle::secondary);
    auto* infoHolder = new QVBoxLayout;
    infoHolder->setContentsMargins(0, 1, 0, 0);
    infoHolder->addWidget(info);
    infoHolder->addStretch(1);
    billingRow->addLayout(infoHolder);
    m_billingText = plain(QString(), TextStyle::Style::caption, TextStyle::Tone::secondary, m_billingNote);
    m_billingText->setObjectName(QStringLiteral("billingText"));
    billingRow->addWidget(m_billingText, 1, Qt::AlignTop);
    content->addWidget(m_billingNote);

    m_keySection = new QWidget(page);
    m_keySection->setObjectName(QStringLiteral("keySection"));
    QVBoxLayout* keyColumn = column(m_keySection, 4);
    auto* keyTitle = new QHBoxLayout;
    keyTitle->setSpacing(6);
    QLabel* keyLabel = literal(QStringLiteral("API Key"), TextStyle::Style::caption, TextStyle::Tone::secondary, m_keySection);
    setBold(keyLabel);
    keyLabel->setWordWrap(false);
    keyTitle->addWidget(keyLabel);
    m_keyPageLink = new KeyPageLink(m_openUrl, m_keySection);
    keyTitle->addWidget(m_keyPageLink);
    keyTitle->addStretch(1);
    keyColumn->addLayout(keyTitle);
    m_keyField = new QLineEdit(m_keySection);
    m_keyField->setObjectName(QStringLiteral("apiKeyField"));
    m_keyField->setAccessibleName(QStringLiteral("API Key"));
    m_keyField->setPlaceholderText(QStringLiteral("Paste your API key here"));
    m_keyField->setEchoMode(QLineEdit::Password);
    keyColumn->addWidget(m_keyField);
    // Only the user's own edits are stored; showing the stored key stores nothing.
    connect(m_keyField, &QLineEdit::textEdited, this, [this](const QString& text) {
        ++m_keyEdits;
        apiKeyChanged(text);
    });
    m_keyProblem = plain(QString(), TextStyle::Style::caption, TextStyle::Tone::primary, m_keySection);
    m_keyProblem->setObjectName(QStringLiteral("keyProblemLine"));
    setColor(m_keyProblem, TextStyle::red);
    m_keyProblem->hide();
    keyColumn->addWidget(m_keyProblem);
    content->addWidget(m_keySection);

    m_ollamaWarning = new QWidget(page);
    m_ollamaWarning->setObjectName(QStringLiteral("ollamaWarning"));
    auto* warningRow = new QHBoxLayout(m_ollamaWarning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(6);
    auto* triangle = new SymbolGlyph(QStringLiteral("exclamationmark.triangle.fill"), QSize(captionSide, captionSide),
                                      m_ollamaWarning);
    triangle->setColor(TextStyle::orange);
    warningRow->addWidget(triangle, 0, Qt::AlignVCenter);
    QLabel* warning = literal(QStringLiteral("Ollama doesn't appear to be running. Open the Ollama app and try again."),
                              TextStyle::Style::caption, TextStyle::Tone::primary, m_ollamaWarning);
    setColor(warning, TextStyle::orange);
    warningRow->addWidget(warning, 1, Qt::AlignVCenter);
    content->addWidget(m_ollamaWarning);

    content->addWidget(makeModelSection(page));
    content->addWidget(makeTestSection(page));
    content->addStretch(1);

    auto* buttons = new QHBoxLayout;
    m_backToProviders = plainButton(QStringLiteral("Back"), page);
    m_backToProviders->setObjectName(QStringLiteral("backButton"));
    connect(m_backToProviders, &QPushButton::clicked, this, [this] { setStep(2); });
    m_enable = SheetParts::makeButton(QStringLiteral("Enable AI Macros"), true, page);
    m_enable->setObjectName(QStringLiteral("enableButton"));
    connect(m_enable, &QPushButton::clicked, this, &AIOnboardingView::enableAIMacros);
    buttons->addWidget(m_backToProviders);
    buttons->addStretch(1);
    buttons->addWidget(m_enable);
    content->addLayout(buttons);
    return page;
}

QWidget* AIOnboardingView::makeModelSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("modelSection"));
    QVBoxLayout* modelColumn = column(section, 4);
    QLabel* title = literal(QStringLiteral("Model"), TextStyle::Style::caption, TextStyle::Tone::secondary, section);
    setBold(title);
    modelColumn->addWidget(title);

    m_fetchingRow = new QWidget(section);
    m_fetchingRow->setObjectName(QStringLiteral("fetchingModelsRow"));
    auto* fetching = new QHBoxLayout(m_fetchingRow);
    fetching->setContentsMargins(0, 0, 0, 0);
    fetching->setSpacing(8);
    fetching->addWidget(new BusyIndicator(14, m_fetchingRow));
    fetching->addWidget(literal(QStringLiteral("Fetching models\u2026"), TextStyle::Style::caption, TextStyle::Tone::secondary,
                                m_fetchingRow),
                        1);
    modelColumn->addWidget(m_fetchingRow);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_modelPicker = new QComboBox(section);
    m_modelPicker->setObjectName(QStringLiteral("modelPicker"));
    m_modelPicker->setAccessibleName(QStringLiteral("Model"));
    m_modelPicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only a choice of the user's is stored: filling the list stores nothing.
    connect(m_modelPicker, &QComboBox::activated, this, [this](int index) { m_ai.setModel(m_modelPicker->itemText(index)); });
    row->addWidget(m_modelPicker, 1);
    m_modelField = new QLineEdit(section);
    m_modelField->setObjectName(QStringLiteral("modelNameField"));
    m_modelField->setAccessibleName(QStringLiteral("Model name"));
    m_modelField->setPlaceholderText(QStringLiteral("Model name"));
    connect(m_modelField, &QLineEdit::textEdited, this, [this](const QString& text) { m_ai.setModel(text); });
    row->addWidget(m_modelField, 1);
    m_refresh = SheetParts::makeButton(QString(), false, section);
    m_refresh->setObjectName(QStringLiteral("refreshModelsButton"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh model list"));
    m_refresh->setToolTip(QStringLiteral("Refresh model list"));
    if (!EditorStyle::setSymbolIcon(m_refresh, QStringLiteral("arrow.clockwise"), EditorStyle::buttonText))
        m_refresh->setText(QStringLiteral("\u21BB"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_ai.refreshModels(); });
    row->addWidget(m_refresh);
    modelColumn->addLayout(row);
    return section;
}

QWidget* AIOnboardingView::makeTestSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("testSection"));
    QVBoxLayout* testColumn = column(section, 6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_test = SheetParts::makeButton(QStringLiteral("Test Connection"), false, section);
    m_test->setObjectName(QStringLiteral("testConnectionButton"));
    connect(m_test, &QPushButton::clicked, this, [this] { m_ai.testConnection(); });
    row->addWidget(m_test);
    m_testing = new BusyIndicator(14, section);
    m_testing->setObjectName(QStringLiteral("testingIndicator"));
    row->addWidget(m_testing);
    row->addStretch(1);
    testColumn->addLayout(row);

    m_connected = new QWidget(section);
    m_connected->setObjectName(QStringLiteral("connectedRow"));
    auto* connectedRow = new QHBoxLayout(m_connected);
    connectedRow->setContentsMargins(0, 0, 0, 0);
    connectedRow->setSpacing(4);
    const int side = QFontMetrics(TextStyle::font(TextStyle::Style::caption, font())).ascent();
    auto* check = new SymbolGlyph(QStringLiteral("checkmark.circle.fill"), QSize(side, side), m_connected);
    check->setColor(TextStyle::green);
    connectedRow->addWidget(check, 0, Qt::AlignVCenter);
    m_connectedText = plain(QString(), TextStyle::Style::caption, TextStyle::Tone::primary, m_connected);
    m_connectedText->setObjectName(QStringLiteral("connectedText"));
    setColor(m_connectedText, TextStyle::green);
    connectedRow->addWidget(m_connectedText, 1, Qt::AlignVCenter);
    testColumn->addWidget(m_connected);

    m_errorRow = new ConnectionErrorRow(section);
    testColumn->addWidget(m_errorRow);
    return section;
}

QWidget* AIOnboardingView::stepPage(int step) const
{
    return m_pages.value(std::clamp(step, 1, 3) - 1);
}

void AIOnboardingView::setStep(int step)
{
    m_step = step;
    updateSteps();
}

void AIOnboardingView::selectProvider(AIProvider provider)
{
    m_selectedProvider = provider;
    updateProviderRows();
}

QString AIOnboardingView::apiKeyInput() const
{
    return m_keyField->text();
}

void AIOnboardingView::loadKeyField()
{
    // Read on the client's key worker: the Secret Service may be slow or hang, the sheet never
    // waits for it. A read that an edit of the user's or another provider overtook is dropped.
    const quint64 edits = m_keyEdits;
    m_ai.readApiKey(this, [this, edits](AIProvider provider, const QString& key) {
        if (provider != m_selectedProvider || edits != m_keyEdits)
            return;
        m_keyField->setText(key);
        m_keyProblem->hide();
    });
}

void AIOnboardingView::continueToConfiguration()
{
    m_ai.setProvider(m_selectedProvider);
    ++m_keyEdits;
    m_keyField->clear();
    m_keyProblem->hide();
    loadKeyField();
    setStep(3);
    m_ai.refreshModels();
}

void AIOnboardingView::apiKeyChanged(const QString& text)
{
    m_ai.setProvider(m_selectedProvider);
    if (const std::optional<AIError> problem = ChatProtocol::keyProblem(text)) {
        // The client would refuse to send it; storing it would only make every request fail.
        m_keyProblem->setText(problem->errorDescription());
        m_keyProblem->show();
        fit();
        return;
    }
    if (m_keyProblem->isVisible()) {
        m_keyProblem->hide();
        fit();
    }
    m_ai.setApiKey(text);
    m_ai.refreshModels();
}

void AIOnboardingView::enableAIMacros()
{
    m_ai.setIsEnabled(true);
    dismiss();
}

void AIOnboardingView::dismiss()
{
    if (m_onDismiss)
        m_onDismiss();
}

void AIOnboardingView::reject()
{
    // Escape closes the sheet as its close button does.
    dismiss();
}

void AIOnboardingView::updateSteps()
{
    const int shown = (m_step == 2 || m_step == 3) ? m_step : 1;
    PaletteFollower::follow(this, QStringLiteral("stepDots"), [this] {
        const QColor accent = EditorStyle::accent(palette());
        const QColor secondary = EditorStyle::secondary(palette());
        for (int i = 0; i < m_dots.size(); ++i)
            m_dots[i]->setColor(i + 1 <= m_step ? accent : withAlpha(secondary, 0.3));
    });
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i + 1 == shown);
    updateProviderRows();
    updateConfiguration();
    fit();
}

void AIOnboardingView::updateProviderRows()
{
    for (QAbstractButton* button : m_providerRows) {
        auto* row = static_cast<ProviderRow*>(button);
        row->setChecked(row->provider() == m_selectedProvider);
    }
}

void AIOnboardingView::updateConfiguration()
{
    const AIProvider provider = m_selectedProvider;
    const bool ollama = provider == AIProvider::ollama;
    m_configureTitle->setText(QStringLiteral("Configure ") + displayName(provider));
    m_billingNote->setVisible(!ollama);
    m_billingText->setText(billingText(provider));
    m_keySection->setVisible(!ollama);
    m_keyPageLink->setProvider(provider, QStringLiteral("Get your key \u2192"));
    m_ollamaWarning->setVisible(ollama && m_ai.ollamaDetected() == std::optional<bool>(false));
    updateModels();
    updateConnection();
}

void AIOnboardingView::updateModels()
{
    const bool fetching = m_ai.isFetchingModels();
    const QStringList models = m_ai.availableModels();
    const QString model = m_ai.model();
    m_fetchingRow->setVisible(fetching);
    m_modelPicker->setVisible(!fetching && !models.isEmpty());
    m_modelField->setVisible(!fetching && models.isEmpty());
    m_refresh->setVisible(!fetching);
    {
        const QSignalBlocker blocker(m_modelPicker);
        m_modelPicker->clear();
        m_modelPicker->addItems(models);
        m_modelPicker->setCurrentIndex(static_cast<int>(models.indexOf(model)));
    }
    if (m_modelField->text() != model)
        m_modelField->setText(model);
    fit();
}

void AIOnboardingView::updateConnection()
{
    const AIConnectionStatus status = m_ai.connectionStatus();
    const bool testing = status.kind() == AIConnectionStatus::Kind::testing;
    m_test->setEnabled(!testing);
    m_testing->setVisible(testing);
    m_connected->setVisible(status.kind() == AIConnectionStatus::Kind::ok);
    m_connectedText->setText(QStringLiteral("Connected \u2014 model replied: \"") + status.text() + QLatin1Char('"'));
    m_errorRow->setVisible(status.kind() == AIConnectionStatus::Kind::error);
    m_errorRow->setMessage(status.text());
    fit();
}

void AIOnboardingView::fit()
{
    if (QLayout* sheet = layout())
        sheet->activate();
    adjustSize();
}

} // namespace quillmark
