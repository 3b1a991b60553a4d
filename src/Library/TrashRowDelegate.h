#pragma once

#include <QStyledItemDelegate>

namespace quillmark {

class Clock;

// Draws the rows of "Recently Deleted": the section headers; a category as its colour dot, name
// and the count of its snippets in the trash; a snippet as its title over its abbreviation and
// category; each with the badge of the days it has left.
class TrashRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TrashRowDelegate(const Clock& clock, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The days the row's badge shows, none for a row without one.
    std::optional<int> badgeDays(const QModelIndex& index) const;

private:
    void paintCategory(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, QRect content) const;
    void paintSnippet(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, QRect content) const;

    const Clock& m_clock;
};

} // namespace quillmark
