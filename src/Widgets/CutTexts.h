#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

class QWidget;

namespace quillmark {

// The texts a painted widget shortens to fit, with an ellipsis at the end, collected while it
// paints so that the widget can give their whole wording as its tool tip: nothing is cut short
// without a way to read all of it.
class CutTexts final {
public:
    // `text` as it fits into `width` in `metrics`; remembered when it had to be shortened.
    QString fit(const QFontMetrics& metrics, const QString& text, int width);
    // Makes the whole texts that were shortened, one a line, the widget's tool tip; clears the
    // tool tip when nothing was. For widgets without a tool tip of their own.
    void showAsToolTipOf(QWidget* widget) const;

private:
    QStringList m_cut;
};

} // namespace quillmark
