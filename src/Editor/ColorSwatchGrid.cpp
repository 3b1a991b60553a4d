#include "Editor/ColorSwatchGrid.h"

#include "Editor/EditorStyle.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>

namespace quillmark {

namespace {

class Swatch final : public QAbstractButton {
public:
    Swatch(const ColorSwatchGrid::Entry& entry, QWidget* parent) : QAbstractButton(parent), m_entry(entry)
    {
        setFixedSize(28, 28);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(entry.name);
        setObjectName(QStringLiteral("swatch") + entry.name);
        setToolTip(entry.name);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ring = palette().color(QPalette::WindowText);
        ring.setAlphaF(isChecked() ? 0.6 : 0.0);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(1, 1, 26, 26));
        painter.setPen(Qt::NoPen);
        painter.setBrush(EditorStyle::categoryColor(m_entry.colorHex, palette()));
        painter.drawEllipse(QRectF(3, 3, 22, 22));
    }
    // Clicking a chosen swatch keeps it chosen.
    void nextCheckState() override { setChecked(true); }

private:
    ColorSwatchGrid::Entry m_entry;
};

} // namespace

const std::vector<ColorSwatchGrid::Entry>& ColorSwatchGrid::palette()
{
    static const std::vector<Entry> entries{
        {QStringLiteral("#4A90D9"), QStringLiteral("Blue")},   {QStringLiteral("#7B68EE"), QStringLiteral("Purple")},
        {QStringLiteral("#E74C3C"), QStringLiteral("Red")},    {QStringLiteral("#2ECC71"), QStringLiteral("Green")},
        {QStringLiteral("#F39C12"), QStringLiteral("Orange")}, {QStringLiteral("#1ABC9C"), QStringLiteral("Teal")},
        {QStringLiteral("#E91E63"), QStringLiteral("Pink")},   {QStringLiteral("#9B59B6"), QStringLiteral("Violet")},
    };
    return entries;
}

QString ColorSwatchGrid::colorName(const QString& colorHex)
{
    for (const Entry& entry : palette()) {
        if (entry.colorHex == colorHex)
            return entry.name;
    }
    return {};
}

ColorSwatchGrid::ColorSwatchGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("colorGrid"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int index = 0;
    for (const Entry& entry : palette()) {
        auto* swatch = new Swatch(entry, this);
        grid->addWidget(swatch, index / 4, index % 4, Qt::AlignLeft);
        connect(swatch, &QAbstractButton::clicked, this, [this, hex = entry.colorHex] {
            setSelected(hex);
            emit colorChosen(hex);
        });
        m_swatches.push_back(swatch);
        ++index;
    }
    grid->setColumnStretch(4, 1);
}

void ColorSwatchGrid::setSelected(const QString& colorHex)
{
    m_selected = colorHex;
    for (std::size_t i = 0; i < m_swatches.size(); ++i) {
        const bool chosen = palette()[i].colorHex == colorHex;
        m_swatches[i]->setChecked(chosen);
        m_swatches[i]->setAccessibleDescription(chosen ? QStringLiteral("Selected") : QString());
    }
}

QAbstractButton* ColorSwatchGrid::swatch(int index) const
{
    return index >= 0 && index < int(m_swatches.size()) ? m_swatches[std::size_t(index)] : nullptr;
}

} // namespace quillmark
