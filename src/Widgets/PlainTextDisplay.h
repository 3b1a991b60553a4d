#pragma once

#include <QPlainTextEdit>

namespace quillmark {

// A plain text to read and select, never to edit, of any length: a line of a megabyte shows at
// once, since the document holds it in short blocks (ParagraphBlocks), and what is copied is the
// text itself, character for character. Without a frame or a background of its own.
class PlainTextDisplay final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextDisplay(QWidget* parent = nullptr);

    // Replaces the text; the same text again changes nothing (the selection stays).
    void setText(const QString& text);
    QString text() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

} // namespace quillmark
