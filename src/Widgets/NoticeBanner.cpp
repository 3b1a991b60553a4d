#include "Widgets/NoticeBanner.h"

#include "Widgets/PaletteFollower.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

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
    auto* symbol = new QLabel(this);
    SymbolIcon::showTinted(symbol, QStringLiteral("info.circle"), 16, TextStyle::orange);
    symbol->setAlignment(Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("noticeText"));
    // Paths are user data, never markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFocusPolicy(Qt::StrongFocus);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_ok->setObjectName(QStringLiteral("noticeOkButton"));
    m_ok->setAutoDefault(false);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    row->addWidget(m_ok, 0, Qt::AlignVCenter);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        emit dismissed();
        hide();
        deleteLater();
    });
}

} // namespace quillmark
