#pragma once

#include <QStyledItemDelegate>

namespace quillmark {

// Draws the rows of the window's navigation lists (the library's sidebar, the settings pages):
// an optional colour dot or icon, the title on one line, an optional trailing count, and, for the
// highlighted row, a rounded accent-tinted background with a bar in the accent at its leading
// edge. Section headers are drawn as small titles.
class NavigationRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        HighlightedRole = Qt::UserRole + 100, // bool
        DotColorRole,                          // QColor; a dot replaces the icon when valid
        TrailingTextRole,                      // QString, drawn small and secondary
        HeaderRole,                            // bool: a section header, not a row
        SecondaryTextRole,                     // bool: the title in the secondary colour
    };

    // Geometry of a row, in pixels at 1x.
    static constexpr int kInsetVertical = 2;
    static constexpr int kInsetHorizontal = 8;
    static constexpr int kPaddingVertical = 3;
    static constexpr int kPaddingHorizontal = 6;
    static constexpr int kCornerRadius = 6;
    static constexpr int kDotDiameter = 10;
    static constexpr int kSpacing = 6;
    static constexpr double kHighlightOpacity = 0.15;
    // The bar at the leading edge of the highlighted row.
    static constexpr int kMarkWidth = 3;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A title cut short shows whole in a tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The width a row with a symbol needs to show `title` whole in `font`.
    static int widthToShow(const QString& title, const QFont& font);

    // The tint behind a highlighted row.
    static QColor highlightColor(const QPalette& palette);

private:
    // Where a row's title goes: the row less its dot or icon and its trailing count.
    static QRect titleRect(const QStyleOptionViewItem& option, const QModelIndex& index);
};

} // namespace quillmark
