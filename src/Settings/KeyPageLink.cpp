#include "Settings/KeyPageLink.h"

#include "Widgets/PaletteFollower.h"
#include "Widgets/TextStyle.h"

namespace quillmark {

KeyPageLink::KeyPageLink(std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QLabel(parent), m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("keyPageLink"));
    setTextFormat(Qt::RichText);
    setFont(TextStyle::font(TextStyle::Style::caption, font()));
    setCursor(Qt::PointingHandCursor);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        if (m_openUrl)
            m_openUrl(QUrl(link));
    });
}

void KeyPageLink::setProvider(AIProvider provider, const QString& title)
{
    const QUrl page(apiKeyPageURL(provider), QUrl::StrictMode);
    const bool shown = page.isValid() && !page.scheme().isEmpty() && !page.host().isEmpty();
    m_page = shown ? page : QUrl();
    setVisible(shown);
    // In the accent's text tone, which stays legible on a dark palette as a label's link colour may not.
    PaletteFollower::follow(this, QStringLiteral("link"), [this, shown, title] {
        setText(shown ? QStringLiteral("<a href=\"%1\" style=\"color: %2;\">%3</a>")
                            .arg(m_page.toString(QUrl::FullyEncoded).toHtmlEscaped(), TextStyle::accentText(palette()).name(),
                                 title.toHtmlEscaped())
                      : QString());
    });
    setToolTip(shown ? page.toString() : QString());
}

} // namespace quillmark
