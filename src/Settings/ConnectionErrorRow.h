#pragma once

#include <QWidget>

class QLabel;

namespace quillmark {

class SymbolGlyph;

// The red row that reports a failed connection test: a cross in a circle, then the failure's
// message as plain text (it may quote a server's reply), wrapping onto as many lines as it needs.
class ConnectionErrorRow final : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionErrorRow(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    QLabel* label() const { return m_label; }

private:
    SymbolGlyph* m_symbol;
    QLabel* m_label;
};

} // namespace quillmark
