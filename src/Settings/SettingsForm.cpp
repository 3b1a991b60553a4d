#include "Settings/SettingsForm.h"

#include "Widgets/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillmark {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// A rounded group of rows with hairlines between them, drawn from the palette so that it reads as
// a raised panel in light and dark palettes alike.
class FormGroup final : public QWidget {
public:
    explicit FormGroup(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("settingsFormGroup"));
        auto* rows = new QVBoxLayout(this);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::WindowText);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        // Lighter than the window on a light palette, a faint lift on a dark one.
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        painter.fillPath(outline, dark ? withAlpha(ink, 0.05) : withAlpha(palette().color(QPalette::Base), 0.7));
        painter.setPen(QPen(withAlpha(ink, 0.12), 1));
        painter.drawPath(outline);

        painter.setPen(QPen(withAlpha(ink, 0.09), 1));
        const auto* rows = layout();
        for (int i = 1; i < rows->count(); ++i) {
            const QWidget* row = rows->itemAt(i)->widget();
            if (!row || !row->isVisible())
                continue;
            const qreal y = row->geometry().top() + 0.5;
            painter.drawLine(QPointF(kRowPadding, y), QPointF(width() - kRowPadding, y));
        }
    }

public:
    static constexpr qreal kRadius = 8;
    static constexpr int kRowPadding = 12;
};

} // namespace

SettingsForm::SettingsForm(const QString& title, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("settingsForm"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("settingsFormContent"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSectionSpacing);
    column->addWidget(makeTitle(title, content));
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(kSectionSpacing);
    column->addLayout(m_sections);
    column->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

QLabel* SettingsForm::makeTitle(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setObjectName(QStringLiteral("settingsPageTitle"));
    label->setTextFormat(Qt::PlainText);
    TextStyle::apply(label, TextStyle::Style::title3);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QWidget* SettingsForm::addSection(const QString& header)
{
    auto* section = new QWidget(widget());
    section->setObjectName(QStringLiteral("settingsFormSection"));
    section->setAccessibleName(header);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* title = new QLabel(header, section);
    title->setObjectName(QStringLiteral("settingsSectionHeader"));
    title->setTextFormat(Qt::PlainText);
    title->setContentsMargins(FormGroup::kRowPadding / 2, 0, 0, 0);
    TextStyle::apply(title, TextStyle::Style::subheadline, TextStyle::Tone::secondary);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    m_group = new FormGroup(section);
    layout->addWidget(m_group);
    m_sections->addWidget(section);
    m_section = section;
    return m_group;
}

QWidget* SettingsForm::addRow(QWidget* row)
{
    Q_ASSERT(m_group);
    row->setParent(m_group);
    m_group->layout()->addWidget(row);
    return row;
}

QLabel* SettingsForm::addFooter(const QString& text)
{
    Q_ASSERT(m_section);
    auto* footer = new QLabel(text, m_section);
    footer->setObjectName(QStringLiteral("settingsSectionFooter"));
    footer->setTextFormat(Qt::PlainText);
    footer->setWordWrap(true);
    footer->setContentsMargins(FormGroup::kRowPadding / 2, 0, FormGroup::kRowPadding / 2, 0);
    TextStyle::apply(footer, TextStyle::Style::caption, TextStyle::Tone::tertiary);
    m_section->layout()->addWidget(footer);
    return footer;
}

QWidget* SettingsForm::newRow()
{
    Q_ASSERT(m_group);
    auto* row = new QWidget(m_group);
    row->setObjectName(QStringLiteral("settingsFormRow"));
    row->setMinimumHeight(38);
    m_group->layout()->addWidget(row);
    return row;
}

QWidget* SettingsForm::addRow(const QString& label, QWidget* control)
{
    auto* layout = new QHBoxLayout;
    auto* text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);
    text->setBuddy(control);
    layout->addWidget(text);
    layout->addStretch(1);
    layout->addWidget(control);
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    return addRow(layout);
}

QWidget* SettingsForm::addRow(QLayout* content)
{
    QWidget* row = newRow();
    content->setContentsMargins(FormGroup::kRowPadding, 6, FormGroup::kRowPadding, 6);
    content->setSpacing(10);
    row->setLayout(content);
    return row;
}

} // namespace quillmark
