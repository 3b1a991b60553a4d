#include "Editor/FormattingBar.h"

#include "Editor/EditorStyle.h"
#include "Widgets/Divider.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

namespace quillmark {

namespace {

struct FormatButton {
    FormattingBar::Action action;
    const char* symbol;
    const char* help;
    // Shown when the icon theme has no such symbol.
    const char* fallbackText;
    bool named; // whether the help text is also the accessible name
    bool dividerBefore;
};

// Help texts name the keys of this desktop.
constexpr FormatButton kButtons[] = {
    {FormattingBar::Action::bold, "bold", "Bold (Control+B)", "B", true, false},
    {FormattingBar::Action::italic, "italic", "Italic (Control+I)", "I", true, false},
    {FormattingBar::Action::underline, "underline", "Underline (Control+U)", "U", true, false},
    {FormattingBar::Action::strikethrough, "strikethrough", "Strikethrough (Control+Shift+X)", "S", true, false},
    {FormattingBar::Action::link, "link", "Hyperlink (Control+K)", "Link", false, true},
    {FormattingBar::Action::bigger, "textformat.size.larger", "Bigger", "A+", true, true},
    {FormattingBar::Action::smaller, "textformat.size.smaller", "Smaller", "A\u2212", true, false},
    {FormattingBar::Action::alignLeft, "text.alignleft", "Align Left", "Left", true, true},
    {FormattingBar::Action::alignCenter, "text.aligncenter", "Align Centre", "Centre", true, false},
    {FormattingBar::Action::alignRight, "text.alignright", "Align Right", "Right", true, false},
};

} // namespace

FormattingBar::FormattingBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("formattingBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(2);
    for (const FormatButton& entry : kButtons) {
        if (entry.dividerBefore) {
            row->addSpacing(4);
            QFrame* divider = makeDivider(this, Qt::Vertical);
            divider->setFixedHeight(18);
            row->addWidget(divider);
            row->addSpacing(4);
        }
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("format_") + QLatin1String(entry.symbol));
        if (!EditorStyle::setSymbolIcon(button, QLatin1String(entry.symbol), EditorStyle::buttonText))
            button->setText(QString::fromUtf8(entry.fallbackText));
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(26, 26);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QString::fromUtf8(entry.help));
        if (entry.named)
            button->setAccessibleName(QString::fromUtf8(entry.help));
        const Action action = entry.action;
        connect(button, &QToolButton::clicked, this, [this, action] { emit triggered(action); });
        row->addWidget(button);
        m_buttons.append(button);
    }
    row->addStretch(1);
}

QToolButton* FormattingBar::button(Action action) const
{
    return m_buttons.value(int(action));
}

} // namespace quillmark
