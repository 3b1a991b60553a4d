#include "Editor/LayoutHold.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace quillmark {

namespace {

// Whether the layout has come to the caret: the block of the character before it is laid out.
// That block is one the edit touched, and Qt took its layout away.
bool laidOutToCaret(const QTextEdit& view)
{
    const QTextBlock before = view.document()->findBlock(std::max(0, view.textCursor().position() - 1));
    return !before.isValid() || (before.layout() && before.layout()->lineCount() > 0);
}

// Each step of Qt's layout tells the size the document has come to; the step that reaches the
// caret brings it into view. A caret the user moved first stays where it is shown.
void showCaretOnceLaidOut(QTextEdit& view, Qt::ScrollBarPolicy scrollBar)
{
    const auto done = [view = QPointer<QTextEdit>(&view), scrollBar](bool showCaret) {
        if (!view)
            return;
        if (showCaret)
            view->ensureCursorVisible();
        view->setVerticalScrollBarPolicy(scrollBar);
    };
    if (laidOutToCaret(view)) {
        done(true);
        return;
    }
    auto connections = std::make_shared<std::vector<QMetaObject::Connection>>();
    const auto stop = [connections] {
        for (const QMetaObject::Connection& connection : *connections)
            QObject::disconnect(connection);
    };
    connections->push_back(QObject::connect(view.document()->documentLayout(),
                                            &QAbstractTextDocumentLayout::documentSizeChanged, &view,
                                            [&view, stop, done] {
                                                if (!laidOutToCaret(view))
                                                    return;
                                                stop();
                                                done(true);
                                            }));
    connections->push_back(QObject::connect(&view, &QTextEdit::cursorPositionChanged, &view, [stop, done] {
        stop();
        done(false);
    }));
}

} // namespace

LayoutHold::LayoutHold(QTextEdit& view) : m_view(view)
{
    QTextDocument& document = *view.document();
    if (document.pageSize().isNull())
        return;
    // Before the page size goes: a bar that comes narrows the view, and the view sets a page size
    // of its own.
    m_scrollBar = view.verticalScrollBarPolicy();
    if (m_scrollBar == Qt::ScrollBarAsNeeded)
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A layout still going on from an earlier hold or from opening would go on while held, at a
    // width of nothing: it is finished first.
    document.documentLayout()->documentSize();
    m_pageSize = document.pageSize();
    document.setPageSize(QSizeF(0, 0));
    m_holding = true;
}

LayoutHold::~LayoutHold()
{
    if (!m_holding)
        return;
    QTextDocument& document = *m_view.document();
    // Unless the view was resized meanwhile, which set a page size and laid the document out.
    if (document.pageSize().isNull())
        document.setPageSize(m_pageSize);
    showCaretOnceLaidOut(m_view, m_scrollBar);
}

} // namespace quillmark
