#include "Widgets/NoticeBanner.h"

#include "Widgets/PaletteFollower.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace quillmark {

NoticeBanner::NoticeBanner(const QString& text, QWidget* parent)
    : QFrame(parent), m_text(new QLabel(text, this)), m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("noticeBanner"));
    // A quiet tint of the warning colour, legible on light and dark palettes.
    PaletteFollower::setStyleSheet(this, [](const QPalette& palette) {
        QColor tint = TextStyle::orange(palette);
        tint.setAlphaF(0.12);
        return QStringLiteral("#noticeBanner { background: rgba(%1, %2, %3, %4); }")
            .arg(tint.red())
            .arg(tint.green())
            .arg(tint.blue())
            .arg(tint.alphaF(), 0, 'f', 2);
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("noticeSymbol"));
    SymbolIcon::showTinted(m_symbol, QStringLiteral("info.circle"), kSymbolSize, TextStyle::orange);
    m_symbol->setAlignment(Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("noticeText"));
    // Paths are user data, never markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFocusPolicy(Qt::StrongFocus);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_ok->setObjectName(QStringLiteral("noticeOkButton"));
    m_ok->setAutoDefault(false);
    // The text starts at the top, its first line level with the middle of "OK", and the symbol
    // sits on that line: a banner made taller by its text, or by the pane, keeps them together.
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int lineHeight = m_text->fontMetrics().height();
    const int firstLine = std::max(0, (m_ok->sizeHint().height() - lineHeight) / 2);
    m_text->setContentsMargins(0, firstLine, 0, 0);
    m_symbol->setContentsMargins(0, firstLine + std::max(0, (lineHeight - kSymbolSize) / 2), 0, 0);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    row->addWidget(m_ok, 0, Qt::AlignTop);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        emit dismissed();
        hide();
        deleteLater();
    });
}

} // namespace quillmark
