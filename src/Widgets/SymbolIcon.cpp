#include "Widgets/SymbolIcon.h"

#include "Widgets/PaletteFollower.h"

#include <QAbstractButton>

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPaintDevice>
#include <QPalette>
#include <QStandardPaths>
#include <QStringList>

namespace quillmark::SymbolIcon {

namespace {

const QHash<QString, QStringList>& themeNames()
{
    static const QHash<QString, QStringList> names{
        {QStringLiteral("plus"), {QStringLiteral("list-add-symbolic"), QStringLiteral("list-add")}},
        {QStringLiteral("gear"), {QStringLiteral("emblem-system-symbolic"), QStringLiteral("preferences-system"), QStringLiteral("emblem-system")}},
        {QStringLiteral("trash"), {QStringLiteral("user-trash-symbolic"), QStringLiteral("user-trash")}},
        {QStringLiteral("tray.full"), {QStringLiteral("mail-inbox-symbolic"), QStringLiteral("folder-documents-symbolic"), QStringLiteral("folder")}},
        {QStringLiteral("text.cursor"), {QStringLiteral("insert-text-symbolic"), QStringLiteral("insert-text")}},
        {QStringLiteral("text.badge.plus"), {QStringLiteral("document-new-symbolic"), QStringLiteral("document-new")}},
        {QStringLiteral("text.alignleft"), {QStringLiteral("format-justify-left-symbolic"), QStringLiteral("format-justify-left")}},
        {QStringLiteral("textformat"), {QStringLiteral("format-text-rich-symbolic"), QStringLiteral("format-text-bold-symbolic")}},
        {QStringLiteral("arrow.uturn.backward"), {QStringLiteral("edit-undo-symbolic"), QStringLiteral("edit-undo")}},
        {QStringLiteral("checkmark.circle"), {QStringLiteral("emblem-ok-symbolic"), QStringLiteral("object-select-symbolic")}},
        {QStringLiteral("speaker.wave.2"), {QStringLiteral("audio-volume-high-symbolic")}},
        {QStringLiteral("arrow.triangle.2.circlepath.icloud"), {QStringLiteral("emblem-synchronizing-symbolic"), QStringLiteral("view-refresh-symbolic")}},
        {QStringLiteral("lock.shield"), {QStringLiteral("security-high-symbolic"), QStringLiteral("channel-secure-symbolic")}},
        {QStringLiteral("arrow.clockwise"), {QStringLiteral("view-refresh-symbolic"), QStringLiteral("view-refresh")}},
        {QStringLiteral("sparkles"), {QStringLiteral("starred-symbolic"), QStringLiteral("emblem-favorite-symbolic")}},
        // The snippet editor's formatting bar, body controls and macro picker.
        {QStringLiteral("bold"), {QStringLiteral("format-text-bold-symbolic")}},
        {QStringLiteral("italic"), {QStringLiteral("format-text-italic-symbolic")}},
        {QStringLiteral("underline"), {QStringLiteral("format-text-underline-symbolic")}},
        {QStringLiteral("strikethrough"), {QStringLiteral("format-text-strikethrough-symbolic")}},
        {QStringLiteral("text.alignleft"), {QStringLiteral("format-justify-left-symbolic")}},
        {QStringLiteral("text.aligncenter"), {QStringLiteral("format-justify-center-symbolic")}},
        {QStringLiteral("text.alignright"), {QStringLiteral("format-justify-right-symbolic")}},
        {QStringLiteral("xmark"), {QStringLiteral("window-close-symbolic")}},
        {QStringLiteral("eye"), {QStringLiteral("view-reveal-symbolic")}},
        {QStringLiteral("calendar"), {QStringLiteral("x-office-calendar-symbolic")}},
        {QStringLiteral("clock"), {QStringLiteral("preferences-system-time-symbolic"), QStringLiteral("alarm-symbolic")}},
        {QStringLiteral("square.and.arrow.down"), {QStringLiteral("document-save-symbolic")}},
        {QStringLiteral("info.circle"), {QStringLiteral("dialog-information-symbolic")}},
        {QStringLiteral("checkmark.circle.fill"), {QStringLiteral("emblem-ok-symbolic"), QStringLiteral("object-select-symbolic")}},
        // The sync offer after the first snippet.
        {QStringLiteral("icloud.fill"), {QStringLiteral("weather-overcast-symbolic"), QStringLiteral("folder-remote-symbolic")}},
        {QStringLiteral("externaldrive.fill"), {QStringLiteral("drive-harddisk-symbolic"), QStringLiteral("drive-harddisk")}},
        {QStringLiteral("chevron.right"), {QStringLiteral("go-next-symbolic"), QStringLiteral("go-next")}},
        {QStringLiteral("exclamationmark.triangle"), {QStringLiteral("dialog-warning-symbolic"), QStringLiteral("dialog-warning")}},
        // The AI prompt picker and the AI set-up sheet.
        {QStringLiteral("arrow.turn.down.right"), {QStringLiteral("mail-forward-symbolic"), QStringLiteral("go-next-symbolic")}},
        {QStringLiteral("brain"), {QStringLiteral("applications-science-symbolic")}},
        {QStringLiteral("desktopcomputer"), {QStringLiteral("computer-symbolic")}},
        {QStringLiteral("network"), {QStringLiteral("network-workgroup-symbolic"), QStringLiteral("network-server-symbolic")}},
        {QStringLiteral("lightbulb"), {QStringLiteral("dialog-information-symbolic")}},
    };
    return names;
}

void fill(QPixmap& pixmap, const QColor& color)
{
    QPainter painter(&pixmap);
    // Keeps the symbol's shape and coverage, replaces its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), pixmap.size() / pixmap.devicePixelRatio()), color);
}

// A theme's symbolic icon, drawn in the application palette's text colour each time it is
// painted: the theme draws its symbols dark grey, which vanishes on a dark palette, and a palette
// changed while the application runs is followed at the next paint.
class PaletteSymbolEngine final : public QIconEngine {
public:
    explicit PaletteSymbolEngine(QIcon symbol) : m_symbol(std::move(symbol)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap shape = m_symbol.pixmap(size, scale, QIcon::Normal, state);
        if (!shape.isNull())
            fill(shape, colorFor(mode));
        return shape;
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_symbol.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return m_symbol.availableSizes(mode, state); }
    QString iconName() override { return m_symbol.name(); }
    bool isNull() override { return m_symbol.isNull(); }
    QString key() const override { return QStringLiteral("QuillmarkPaletteSymbol"); }
    QIconEngine* clone() const override { return new PaletteSymbolEngine(m_symbol); }

private:
    static QColor colorFor(QIcon::Mode mode)
    {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active:
            break;
        }
        return palette.color(QPalette::Active, QPalette::WindowText);
    }

    QIcon m_symbol;
};

} // namespace

QIcon icon(const QString& symbolName)
{
    static const bool fallbackSet = [] {
        // A session without a desktop theme (a bare X server, the offscreen platform) still has
        // the theme every Debian desktop installs.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                             QStandardPaths::LocateDirectory)) {
            if (!paths.contains(dir))
                paths << dir;
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(fallbackSet);
    for (const QString& name : themeNames().value(symbolName)) {
        if (!QIcon::hasThemeIcon(name))
            continue;
        // A full-colour fallback keeps its colours; only a one-colour symbol takes the palette's.
        if (name.endsWith(QLatin1String("-symbolic")))
            return QIcon(new PaletteSymbolEngine(QIcon::fromTheme(name)));
        return QIcon::fromTheme(name);
    }
    return {};
}

QPixmap tinted(const QString& symbolName, int size, const QColor& color, qreal devicePixelRatio)
{
    const QIcon symbol = icon(symbolName);
    if (symbol.isNull())
        return {};
    QPixmap pixmap = symbol.pixmap(QSize(size, size), devicePixelRatio);
    fill(pixmap, color);
    return pixmap;
}

bool showTinted(QAbstractButton* button, const QString& symbolName, int size, Tint tint)
{
    if (icon(symbolName).isNull())
        return false;
    PaletteFollower::follow(button, QStringLiteral("symbol"), [=] {
        button->setIcon(QIcon(tinted(symbolName, size, tint(button->palette()), button->devicePixelRatioF())));
    });
    return true;
}

bool showTinted(QLabel* label, const QString& symbolName, int size, Tint tint)
{
    if (icon(symbolName).isNull())
        return false;
    PaletteFollower::follow(label, QStringLiteral("symbol"), [=] {
        label->setPixmap(tinted(symbolName, size, tint(label->palette()), label->devicePixelRatioF()));
    });
    return true;
}

} // namespace quillmark::SymbolIcon
