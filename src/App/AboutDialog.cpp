#include "App/AboutDialog.h"

#include "App/ShellIcons.h"
#include "Foundation/ApplicationVersion.h"
#include "Widgets/TextStyle.h"
#include "Widgets/WindowTitleWidth.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillmark {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Quillmark"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 28, 40, 28);
    column->setSpacing(6);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("aboutIcon"));
    m_icon->setPixmap(ShellIcons::applicationIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon);
    column->addSpacing(6);

    m_name = new QLabel(QStringLiteral("Quillmark"), this);
    m_name->setObjectName(QStringLiteral("aboutName"));
    QFont nameFont = TextStyle::font(TextStyle::Style::title3, font());
    nameFont.setBold(true);
    m_name->setFont(nameFont);
    m_name->setAlignment(Qt::AlignCenter);
    column->addWidget(m_name);

    m_version = new QLabel(QStringLiteral("Version ") + applicationVersion(), this);
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_version->setAlignment(Qt::AlignCenter);
    TextStyle::apply(m_version, TextStyle::Style::caption, TextStyle::Tone::secondary);
    column->addWidget(m_version);

    for (QLabel* label : {m_name, m_version})
        label->setTextFormat(Qt::PlainText);
    // The window is as small as its content; its title bar must still show the title whole.
    const QMargins margins = column->contentsMargins();
    m_name->setMinimumWidth(windowWidthForTitle(windowTitle()) - margins.left() - margins.right());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace quillmark
