#include "Settings/PermissionsSettingsView.h"

#include "Expansion/TextExpansionService.h"
#include "Foundation/ProductWebsite.h"
#include "Settings/SettingsForm.h"
#include "Widgets/ButtonStyle.h"
#include "Widgets/Divider.h"
#include "Widgets/RoundedCard.h"
#include "Widgets/SymbolGlyph.h"
#include "Widgets/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {

// The keyboard access card: the secondary colour at 0.08.
QColor cardFill(const QPalette& palette)
{
    QColor fill = TextStyle::color(TextStyle::Tone::secondary, palette);
    fill.setAlphaF(0.08);
    return fill;
}

QLabel* textLabel(const QString& text, TextStyle::Style style, TextStyle::Tone tone, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    TextStyle::apply(label, style, tone);
    return label;
}

} // namespace

PermissionsSettingsView::PermissionsSettingsView(TextExpansionService& expansionService, OpenUrl openUrl, QWidget* parent)
    : QWidget(parent), m_expansion(expansionService), m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("permissionsSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(SettingsForm::makeTitle(QStringLiteral("Permissions"), this));

    // The keyboard access card.
    m_card = new RoundedCard({.radius = 10, .fill = cardFill}, this);
    m_card->setObjectName(QStringLiteral("accessibilityCard"));
    auto* cardRow = new QHBoxLayout(m_card);
    cardRow->setContentsMargins(12, 12, 12, 12);
    cardRow->setSpacing(14);
    cardRow->setAlignment(Qt::AlignTop);
    const int symbolHeight = QFontMetrics(TextStyle::font(TextStyle::Style::title2, font())).height();
    m_keyboardSymbol = new SymbolGlyph(QStringLiteral("keyboard"), QSize(32, symbolHeight), m_card);
    m_keyboardSymbol->setObjectName(QStringLiteral("accessibilitySymbol"));
    cardRow->addWidget(m_keyboardSymbol, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    titleRow->addWidget(textLabel(QStringLiteral("Keyboard Access"), TextStyle::Style::headline, TextStyle::Tone::primary, m_card));
    titleRow->addStretch(1);
    const QFont subheadline = TextStyle::font(TextStyle::Style::subheadline, font());
    const int badge = QFontMetrics(subheadline).ascent();
    m_statusSymbol = new SymbolGlyph(QStringLiteral("exclamationmark.circle.fill"), QSize(badge, badge), m_card);
    m_status = new QLabel(m_card);
    m_status->setObjectName(QStringLiteral("accessibilityStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(subheadline);
    titleRow->addWidget(m_statusSymbol, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_status, 0, Qt::AlignVCenter);
    texts->addLayout(titleRow);

    auto* description = textLabel(QStringLiteral("Required to monitor keystrokes and expand snippets in any app. "
                                                 "Needs an X11 display with the XInput 2 and XTest extensions."),
                                  TextStyle::Style::subheadline, TextStyle::Tone::secondary, m_card);
    description->setWordWrap(true);
    texts->addWidget(description);

    m_buttonRow = new QWidget(m_card);
    auto* buttonLayout = new QHBoxLayout(m_buttonRow);
    buttonLayout->setContentsMargins(0, 4, 0, 0);
    m_openSettings = new QPushButton(QStringLiteral("Open Help Page"), m_buttonRow);
    m_openSettings->setObjectName(QStringLiteral("openSystemSettingsButton"));
    m_openSettings->setToolTip(ProductWebsite::keyboardAccessHelp().toString());
    m_openSettings->setCursor(Qt::PointingHandCursor);
    // Bordered and prominent, in the small size.
    m_openSettings->setFont(subheadline);
    ButtonStyle::makeProminent(m_openSettings);
    connect(m_openSettings, &QPushButton::clicked, this, &PermissionsSettingsView::openAccessibilitySettings);
    buttonLayout->addWidget(m_openSettings);
    buttonLayout->addStretch(1);
    texts->addWidget(m_buttonRow);
    cardRow->addLayout(texts, 1);
    column->addWidget(m_card);

    column->addWidget(makeDivider(this));

    auto* caption = textLabel(
        QStringLiteral("Once keyboard access is available (log in to an X11 session if it is not), Quillmark starts "
                       "monitoring automatically — no restart needed."),
        TextStyle::Style::caption, TextStyle::Tone::secondary, this);
    caption->setObjectName(QStringLiteral("permissionsCaption"));
    caption->setWordWrap(true);
    column->addWidget(caption);
    column->addStretch(1);

    connect(&m_expansion, &TextExpansionService::accessibilityGrantedChanged, this, &PermissionsSettingsView::refresh);
    refresh();
}

QColor PermissionsSettingsView::symbolColor() const
{
    return m_keyboardSymbol->color();
}

void PermissionsSettingsView::refresh()
{
    const bool granted = m_expansion.accessibilityGranted();
    const Tint tint = granted ? TextStyle::green : TextStyle::orange;
    m_keyboardSymbol->setColor(tint);
    m_statusSymbol->setSymbol(granted ? QStringLiteral("checkmark.circle.fill")
                                      : QStringLiteral("exclamationmark.circle.fill"));
    m_statusSymbol->setColor(tint);
    m_status->setText(granted ? QStringLiteral("Granted") : QStringLiteral("Required"));
    // On the card, which is a shade off the window.
    TextStyle::setTextColor(m_status, [tint](const QPalette& palette) {
        return TextStyle::readableOn(tint(palette), {TextStyle::tinted(palette.color(QPalette::Window), cardFill(palette), 1)});
    });
    m_card->setAccessibleName(QStringLiteral("Keyboard access: ") + m_status->text());
    m_buttonRow->setVisible(!granted);
}

void PermissionsSettingsView::openAccessibilitySettings()
{
    // Neither asks for access nor checks it: the engine's own re-check notices a grant.
    if (m_openUrl)
        m_openUrl(ProductWebsite::keyboardAccessHelp());
}

} // namespace quillmark
