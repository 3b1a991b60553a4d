#pragma once

#include <QSizeF>
#include <Qt>

class QTextEdit;

namespace quillmark {

// While it stands, a rich text view's document is not laid out; once it ends, the view lays the
// document out from the top a step at a time between events, paints at once what shows, and
// brings the caret into view when the layout has come to it.
//
// A QTextEdit lays out every block an edit touches before the edit returns, and finds the caret's
// place by laying out all that stands above it: a paste of a megabyte had all of it shaped before
// the window could answer, however short its blocks. Qt lays out lazily only a document that is
// new to the view, as one whose page size has just been set: a document without a page size is not
// laid out, so the hold takes the page size away and gives it back.
//
// A hold taken while the view has no page size (another hold, or a view never laid out) does
// nothing. The vertical scroll bar stays shown until the caret is in view: while the document is
// only partly laid out it looks short, and the bar going and coming would narrow the text and have
// it laid out from the top once more.
class LayoutHold {
public:
    explicit LayoutHold(QTextEdit& view);
    ~LayoutHold();

    LayoutHold(const LayoutHold&) = delete;
    LayoutHold& operator=(const LayoutHold&) = delete;

private:
    QTextEdit& m_view;
    QSizeF m_pageSize;
    Qt::ScrollBarPolicy m_scrollBar = Qt::ScrollBarAsNeeded;
    bool m_holding = false;
};

} // namespace quillmark
