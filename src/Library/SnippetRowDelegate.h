#pragma once

#include <QStyledItemDelegate>

namespace quillmark {

class Clock;

// Draws one snippet of the library's list on two lines: the display title with the abbreviation
// chip, then the category (dot and name), "Rich Text" for rich bodies, and how long ago the
// snippet was last edited.
class SnippetRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SnippetRowDelegate(const Clock& clock, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The detail-line texts of a row, as drawn (for tests and accessibility).
    QString relativeTimeText(const QModelIndex& index) const;

private:
    const Clock& m_clock;
};

} // namespace quillmark
