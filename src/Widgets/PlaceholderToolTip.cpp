#include "Widgets/PlaceholderToolTip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace quillmark::PlaceholderToolTip {

namespace {

// The room a line edit gives its text, as it works it out when it paints: the style's contents
// rectangle less the text margins and a fixed margin of two pixels on either side.
int textRoom(const QLineEdit* field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins margins = field->textMargins();
    constexpr int kHorizontalMargin = 2;
    return contents.width() - margins.left() - margins.right() - 2 * kHorizontalMargin;
}

class Watcher final : public QObject {
public:
    explicit Watcher(QLineEdit* field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* field = static_cast<QLineEdit*>(watched);
        if (!field->toolTip().isEmpty() || !isCut(field))
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), field->placeholderText(), field);
        return true;
    }
};

} // namespace

void install(QLineEdit* field)
{
    new Watcher(field);
}

bool isCut(const QLineEdit* field)
{
    return field->text().isEmpty() && !field->placeholderText().isEmpty()
           && field->fontMetrics().horizontalAdvance(field->placeholderText()) > textRoom(field);
}

} // namespace quillmark::PlaceholderToolTip
