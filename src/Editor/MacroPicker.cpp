#include "Editor/MacroPicker.h"

#include "Editor/EditorStyle.h"
#include "Editor/MacroPickerModel.h"
#include "Editor/PopupPlacement.h"
#include "Foundation/TextHelpers.h"
#include "Widgets/CutTexts.h"
#include "Widgets/Divider.h"
#include "Widgets/PaletteFollower.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QValidator>
#include <QVBoxLayout>

namespace quillmark {

namespace {

constexpr int kWidth = 300;
constexpr int kMaximumHeight = 480;

// Takes out every "}" as it is typed or pasted: inside a macro's argument it would end the macro.
class NoClosingBraceValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override
    {
        position -= int(input.left(position).count(QLatin1Char('}')));
        input = MacroPickerModel::withoutClosingBraces(input);
        return Acceptable;
    }
};

// A row that inserts its macro: the label on the left, the macro text on the right.
class MacroRow final : public QAbstractButton {
public:
    MacroRow(const QString& label, const QString& macro, QWidget* parent) : QAbstractButton(parent), m_macro(macro)
    {
        setObjectName(QStringLiteral("macroRow"));
        setText(label);
        setAccessibleName(label);
        setAccessibleDescription(macro);
        setProperty("macro", macro);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics macroMetrics(EditorStyle::font(EditorStyle::Font::monospacedCaption, font()));
        const int height = std::max(fontMetrics().height(), macroMetrics.height());
        // The label and the macro whole, 8 apart, inset 12 on either side, and a few pixels for
        // the fractions that advances are rounded from.
        constexpr int kRounding = 4;
        const int width = 12 + fontMetrics().horizontalAdvance(text()) + 8 + macroMetrics.horizontalAdvance(m_macro) + 12 + kRounding;
        return {width, height + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect inner = rect().adjusted(12, 5, -12, -5);
        const QFont macroFont = EditorStyle::font(EditorStyle::Font::monospacedCaption, font());
        const int macroWidth = QFontMetrics(macroFont).horizontalAdvance(m_macro);
        painter.setFont(macroFont);
        painter.setPen(EditorStyle::secondary(palette()));
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, m_macro);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const int labelWidth = std::max(0, inner.width() - macroWidth - 8);
        CutTexts cut;
        painter.drawText(QRect(inner.left(), inner.top(), labelWidth, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         cut.fit(fontMetrics(), text(), labelWidth));
        cut.showAsToolTipOf(this);
    }

private:
    QString m_macro;
};

// A stored abbreviation offered for the nested-snippet field; choosing it fills the field.
class SuggestionRow final : public QAbstractButton {
public:
    SuggestionRow(const QString& abbreviation, QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("suggestionRow"));
        setText(abbreviation);
        setAccessibleName(abbreviation);
        setFont(EditorStyle::font(EditorStyle::Font::monospacedCaption, parent->font()));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        PaletteFollower::follow(this, QStringLiteral("symbol"), [this] {
            m_icon = EditorStyle::symbolIcon(QStringLiteral("arrow.triangle.branch"), EditorStyle::secondary(palette()));
        });
    }

    QSize sizeHint() const override { return {140, fontMetrics().height() + 8}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = EditorStyle::secondary(palette());
        fill.setAlphaF(0.08);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(shape, fill);
        QRect inner = rect().adjusted(8, 4, -8, -4);
        const int iconSide = std::min(inner.height(), 12);
        if (!m_icon.isNull()) {
            m_icon.paint(&painter, QRect(inner.left(), inner.center().y() - iconSide / 2, iconSide, iconSide));
            inner.setLeft(inner.left() + iconSide + 6);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        CutTexts cut;
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, cut.fit(fontMetrics(), text(), inner.width()));
        cut.showAsToolTipOf(this);
    }

private:
    QIcon m_icon;
};

QWidget* divider(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(makeDivider(holder));
    return holder;
}

} // namespace

MacroPicker::MacroPicker(Content content, std::function<void(const QString&)> onInsert, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_content(std::move(content)), m_onInsert(std::move(onInsert))
{
    setObjectName(QStringLiteral("macroPicker"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);

    auto* list = new QWidget(scroll);
    m_sections = new QVBoxLayout(list);
    m_sections->setContentsMargins(0, 8, 0, 8);
    m_sections->setSpacing(0);
    // Grows at once when suggestions come and go, rather than squeezing them until the scroll
    // area catches up.
    m_sections->setSizeConstraint(QLayout::SetMinimumSize);

    QVBoxLayout* rows = nullptr;
    m_sections->addWidget(section(QStringLiteral("Date"), QStringLiteral("calendar"), rows));
    for (const MacroProcessor::DateFormatPreset& preset : m_content.datePresets)
        rows->addWidget(macroRow(preset.label, QStringLiteral("{date:") + preset.format + QLatin1Char('}')));
    m_sections->addWidget(divider(list));
    m_sections->addWidget(section(QStringLiteral("Time"), QStringLiteral("clock"), rows));
    for (const MacroProcessor::TimeFormatPreset& preset : m_content.timePresets)
        rows->addWidget(macroRow(preset.label, QStringLiteral("{time:") + preset.format + QLatin1Char('}')));
    m_sections->addWidget(divider(list));
    m_sections->addWidget(section(QStringLiteral("Other"), QStringLiteral("square.and.arrow.down"), rows));
    rows->addWidget(macroRow(QStringLiteral("Clipboard contents"), QStringLiteral("{clipboard}")));
    rows->addWidget(macroRow(QStringLiteral("Cursor position here"), QStringLiteral("{cursor}")));
    rows->addWidget(note(QStringLiteral("{cursor} moves the insertion point after expansion. Works in most native apps; "
                                        "may not work in some web or Electron-based apps.")));
    m_sections->addWidget(divider(list));
    m_sections->addWidget(section(QStringLiteral("Fill-in Field"), QStringLiteral("text.cursor"), rows));
    rows->addWidget(fillInRow());
    m_sections->addWidget(divider(list));
    m_sections->addWidget(section(QStringLiteral("Nest Snippet"), QStringLiteral("arrow.triangle.branch"), rows));
    rows->addWidget(nestedSnippetBlock());
    if (m_content.aiEnabled) {
        m_sections->addWidget(divider(list));
        m_sections->addWidget(section(QStringLiteral("AI"), QStringLiteral("sparkles"), rows));
        rows->addWidget(macroRow(QStringLiteral("Generate with AI"), QStringLiteral("{ai: }")));
        rows->addWidget(note(QStringLiteral("Type your prompt after the colon. You can use {clipboard}, {fill:\u2026} and "
                                            "other macros inside the prompt.")));
    }
    m_sections->addStretch(1);
    scroll->setWidget(list);

    m_scroll = scroll;
    // 300 wide, or wider where a larger font needs it to show every row whole; a scroll bar may
    // take its side.
    int contentWidth = 0;
    for (QWidget* row : list->findChildren<QWidget*>(QStringLiteral("macroRow")))
        contentWidth = std::max(contentWidth, row->sizeHint().width());
    for (QWidget* input : {m_fillLabel->parentWidget(), m_snippetAbbreviation->parentWidget()})
        contentWidth = std::max(contentWidth, input->minimumSizeHint().width());
    const int around = outer->contentsMargins().left() + outer->contentsMargins().right() + 2 * frameWidth()
                       + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_width = std::max(kWidth, contentWidth + around);
    setFixedWidth(m_width);
    updateSuggestions();
}

QWidget* MacroPicker::section(const QString& title, const QString& symbol, QVBoxLayout*& rows)
{
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("macroSection"));
    holder->setProperty("title", title);
    rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    auto* header = new QWidget(holder);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 6, 12, 0);
    headerRow->setSpacing(4);
    const QFont headerFont = EditorStyle::font(EditorStyle::Font::captionBold, font());
    auto* titleLabel = EditorStyle::plainLabel(title, header);
    titleLabel->setFont(headerFont);
    EditorStyle::setTextColor(titleLabel, EditorStyle::secondary);
    headerRow->addWidget(titleLabel);
    if (EditorStyle::hasSymbol(symbol)) {
        auto* symbolLabel = new QLabel(header);
        EditorStyle::setSymbolPixmap(symbolLabel, symbol, QFontMetrics(headerFont).height(), EditorStyle::secondary);
        headerRow->addWidget(symbolLabel);
    }
    headerRow->addStretch(1);
    rows->addWidget(header);
    return holder;
}

QWidget* MacroPicker::note(const QString& text)
{
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(12, 0, 12, 4);
    row->setSpacing(6);
    const QFont noteFont = EditorStyle::font(EditorStyle::Font::caption2, font());
    if (EditorStyle::hasSymbol(QStringLiteral("info.circle"))) {
        auto* symbol = new QLabel(holder);
        EditorStyle::setSymbolPixmap(symbol, QStringLiteral("info.circle"), QFontMetrics(noteFont).height(), EditorStyle::secondary);
        symbol->setAlignment(Qt::AlignTop);
        row->addWidget(symbol, 0, Qt::AlignTop);
    }
    auto* label = EditorStyle::plainLabel(text, holder);
    label->setObjectName(QStringLiteral("macroNote"));
    label->setFont(noteFont);
    label->setWordWrap(true);
    EditorStyle::setTextColor(label, EditorStyle::secondary);
    row->addWidget(label, 1);
    return holder;
}

QAbstractButton* MacroPicker::macroRow(const QString& label, const QString& macro)
{
    auto* row = new MacroRow(label, macro, this);
    connect(row, &QAbstractButton::clicked, this, [this, macro] { insert(macro); });
    return row;
}

QWidget* MacroPicker::fillInRow()
{
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(12, 0, 12, 6);
    row->setSpacing(8);
    m_fillLabel = new QLineEdit(holder);
    m_fillLabel->setObjectName(QStringLiteral("fillLabelField"));
    m_fillLabel->setPlaceholderText(QStringLiteral("Label"));
    m_fillLabel->setFixedWidth(140);
    m_fillLabel->setValidator(new NoClosingBraceValidator(m_fillLabel));
    m_fillInsert = new QPushButton(QStringLiteral("Insert"), holder);
    m_fillInsert->setObjectName(QStringLiteral("fillInsertButton"));
    m_fillInsert->setAutoDefault(false);
    row->addWidget(m_fillLabel);
    row->addWidget(m_fillInsert);
    row->addStretch(1);
    connect(m_fillInsert, &QPushButton::clicked, this, &MacroPicker::insertFillInMacro);
    return holder;
}

QWidget* MacroPicker::nestedSnippetBlock()
{
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(12, 0, 12, 6);
    column->setSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* field = new QHBoxLayout;
    field->setSpacing(4);
    m_snippetAbbreviation = new QLineEdit(holder);
    m_snippetAbbreviation->setObjectName(QStringLiteral("snippetAbbreviationField"));
    m_snippetAbbreviation->setPlaceholderText(QStringLiteral("Abbreviation"));
    m_snippetAbbreviation->setFixedWidth(140);
    m_snippetAbbreviation->setFont(EditorStyle::font(EditorStyle::Font::monospacedBody, font()));
    m_snippetAbbreviation->setValidator(new NoClosingBraceValidator(m_snippetAbbreviation));
    field->addWidget(m_snippetAbbreviation);
    m_exactMatch = new QLabel(holder);
    m_exactMatch->setObjectName(QStringLiteral("exactMatchMark"));
    m_exactMatch->setAccessibleName(QStringLiteral("A snippet has this abbreviation"));
    const QIcon check = EditorStyle::symbolIcon(QStringLiteral("checkmark.circle.fill"), QColor(0x28, 0xA7, 0x45));
    const int side = fontMetrics().height();
    if (check.isNull()) {
        m_exactMatch->setText(QStringLiteral("\u2713"));
        EditorStyle::setTextColor(m_exactMatch, QColor(0x28, 0xA7, 0x45));
    } else {
        m_exactMatch->setPixmap(check.pixmap(side, side));
    }
    field->addWidget(m_exactMatch);
    row->addLayout(field);
    m_nestInsert = new QPushButton(QStringLiteral("Insert"), holder);
    m_nestInsert->setObjectName(QStringLiteral("nestInsertButton"));
    m_nestInsert->setAutoDefault(false);
    row->addWidget(m_nestInsert);
    row->addStretch(1);
    column->addLayout(row);

    m_suggestions = new QWidget(holder);
    m_suggestions->setFixedWidth(140);
    m_suggestionRows = new QVBoxLayout(m_suggestions);
    m_suggestionRows->setContentsMargins(0, 0, 0, 0);
    m_suggestionRows->setSpacing(0);
    column->addWidget(m_suggestions);

    connect(m_snippetAbbreviation, &QLineEdit::textChanged, this, &MacroPicker::updateSuggestions);
    connect(m_nestInsert, &QPushButton::clicked, this, &MacroPicker::insertNestedSnippetMacro);
    return holder;
}

void MacroPicker::updateSuggestions()
{
    const QString text = m_snippetAbbreviation->text();
    m_nestInsert->setEnabled(!TextHelpers::trimmedSpaces(text).isEmpty());
    m_exactMatch->setVisible(MacroPickerModel::exactMatch(text, m_content.nestableAbbreviations));
    // The row being clicked may be among the old ones: they go once its click is over.
    for (QAbstractButton* row : std::as_const(m_suggestionButtons)) {
        m_suggestionRows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_suggestionButtons.clear();
    const QStringList suggested = MacroPickerModel::suggestions(text, m_content.nestableAbbreviations);
    for (const QString& abbreviation : suggested) {
        auto* row = new SuggestionRow(abbreviation, m_suggestions);
        connect(row, &QAbstractButton::clicked, this, [this, abbreviation] { m_snippetAbbreviation->setText(abbreviation); });
        m_suggestionRows->addWidget(row);
        m_suggestionButtons.append(row);
    }
    m_suggestions->setVisible(!suggested.isEmpty());
    fitHeight();
}

void MacroPicker::fitHeight()
{
    QWidget* list = m_scroll->widget();
    if (!list)
        return;
    // As tall as the sections are at the picker's width, up to the largest height; beyond it the
    // list scrolls.
    const int width = m_width - 2 - 2 * frameWidth();
    const int wanted = list->hasHeightForWidth() ? list->heightForWidth(width) : list->sizeHint().height();
    setFixedHeight(std::min(kMaximumHeight, wanted + 2));
}

void MacroPicker::scrollToEnd()
{
    if (QLayout* layout = m_scroll->widget()->layout())
        layout->activate();
    m_scroll->ensureWidgetVisible(m_snippetAbbreviation);
    m_scroll->ensureWidgetVisible(m_suggestions);
}

QStringList MacroPicker::sectionTitles() const
{
    QStringList titles;
    for (QWidget* section : findChildren<QWidget*>(QStringLiteral("macroSection")))
        titles << section->property("title").toString();
    return titles;
}

QList<QAbstractButton*> MacroPicker::macroRows() const
{
    return findChildren<QAbstractButton*>(QStringLiteral("macroRow"));
}

QList<QAbstractButton*> MacroPicker::suggestionRows() const
{
    return m_suggestionButtons;
}

void MacroPicker::insertFillInMacro()
{
    insert(MacroPickerModel::fillInMacro(m_fillLabel->text()));
}

void MacroPicker::insertNestedSnippetMacro()
{
    if (const std::optional<QString> macro = MacroPickerModel::nestedSnippetMacro(m_snippetAbbreviation->text()))
        insert(*macro);
}

void MacroPicker::insert(const QString& macro)
{
    // Closed first, so that the focus is back in the window when the text view takes it.
    close();
    if (m_onInsert)
        m_onInsert(macro);
}

void MacroPicker::popUp(QWidget* anchor)
{
    popUpBelow(this, anchor);
}

void MacroPicker::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    emit closed();
}

} // namespace quillmark
