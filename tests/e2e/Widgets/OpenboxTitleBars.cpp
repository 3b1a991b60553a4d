// Xlib and Pango live alone in this file: their macros clash with Qt's and GoogleTest's names.
#include "OpenboxTitleBars.h"

#include <QFile>
#include <QXmlStreamReader>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pango/pangoxft.h>

#include <vector>

namespace quillmark::e2e {

namespace {

QByteArray property(Display* display, Window window, const char* name)
{
    const Atom atom = XInternAtom(display, name, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QByteArray value;
    if (XGetWindowProperty(display, window, atom, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data) {
        if (format == 8)
            value = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        XFree(data);
    }
    return value;
}

std::vector<Window> childrenOf(Display* display, Window window, Window* parent = nullptr)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, window, &root, &up, &children, &count)) {
        found.assign(children, children + count);
        if (children)
            XFree(children);
    }
    if (parent)
        *parent = up;
    return found;
}

// The window's rectangle on the screen, its border left out; none while it is not mapped.
std::optional<QRect> mappedArea(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

} // namespace

OpenboxTitleBars::OpenboxTitleBars() : m_display(XOpenDisplay(nullptr))
{
    if (m_display)
        m_pango = pango_font_map_create_context(pango_xft_get_font_map(m_display, DefaultScreen(m_display)));
}

OpenboxTitleBars::~OpenboxTitleBars()
{
    if (m_pango)
        g_object_unref(m_pango);
    if (m_display) {
        pango_xft_shutdown_display(m_display, DefaultScreen(m_display));
        XCloseDisplay(m_display);
    }
}

std::optional<TitleBar> OpenboxTitleBars::of(unsigned long client) const
{
    Display* display = m_display;
    if (!display)
        return std::nullopt;
    // Openbox reparents a client into a frame, a child of the root window.
    Window frame = client;
    const Window root = DefaultRootWindow(display);
    for (;;) {
        Window parent = 0;
        childrenOf(display, frame, &parent);
        if (parent == 0)
            return std::nullopt;
        if (parent == root)
            break;
        frame = parent;
    }
    if (frame == client)
        return std::nullopt;
    const std::optional<QRect> frameArea = mappedArea(display, frame);
    const std::optional<QRect> clientArea = mappedArea(display, client);
    if (!frameArea || !clientArea)
        return std::nullopt;
    // The title bar is the frame's child above the client, as wide as the frame; the title is
    // drawn in the widest of its children.
    std::optional<QRect> label;
    for (const Window child : childrenOf(display, frame)) {
        const std::optional<QRect> area = mappedArea(display, child);
        if (!area || area->bottom() >= clientArea->top() || area->width() < frameArea->width() / 2)
            continue;
        for (const Window part : childrenOf(display, child)) {
            const std::optional<QRect> partArea = mappedArea(display, part);
            if (partArea && (!label || partArea->width() > label->width()))
                label = partArea;
        }
    }
    if (!label)
        return std::nullopt;
    return TitleBar{*frameArea, *clientArea, *label, QString::fromUtf8(property(display, client, "_NET_WM_NAME"))};
}

std::optional<TitleFont> OpenboxTitleBars::activeTitleFont() const
{
    if (!m_display)
        return std::nullopt;
    const QString path = QString::fromUtf8(property(m_display, DefaultRootWindow(m_display), "_OB_CONFIG_FILE"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TitleFont font;
    QXmlStreamReader xml(&file);
    bool inTheme = false;
    bool inFont = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("theme"))
                inTheme = false;
            else if (xml.name() == QLatin1String("font"))
                inFont = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("theme")) {
            inTheme = true;
        } else if (inTheme && xml.name() == QLatin1String("font")) {
            inFont = xml.attributes().value(QLatin1String("place")) == QLatin1String("ActiveWindow");
        } else if (inFont) {
            const QString name = xml.name().toString();
            const QString value = xml.readElementText().trimmed();
            if (name == QLatin1String("name"))
                font.family = value;
            else if (name == QLatin1String("size"))
                font.points = value.toDouble();
            else if (name == QLatin1String("weight"))
                font.bold = value.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0;
            else if (name == QLatin1String("slant"))
                font.italic = value.compare(QLatin1String("normal"), Qt::CaseInsensitive) != 0;
        }
    }
    return font;
}

QImage OpenboxTitleBars::grab(const QRect& area) const
{
    if (!m_display || area.isEmpty())
        return {};
    XImage* pixels = XGetImage(m_display, DefaultRootWindow(m_display), area.x(), area.y(), static_cast<unsigned>(area.width()),
                               static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (!pixels)
        return {};
    QImage image(area.width(), area.height(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            image.setPixel(x, y, static_cast<QRgb>(XGetPixel(pixels, x, y)) | 0xff000000u);
    XDestroyImage(pixels);
    return image;
}

int OpenboxTitleBars::textWidth(const QString& text, const TitleFont& font) const
{
    if (!m_pango)
        return -1;
    PangoFontDescription* description = pango_font_description_new();
    const QByteArray family = font.family.toUtf8();
    pango_font_description_set_family(description, family.constData());
    pango_font_description_set_size(description, static_cast<gint>(font.points * PANGO_SCALE));
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    PangoLayout* layout = pango_layout_new(m_pango);
    pango_layout_set_font_description(layout, description);
    const QByteArray utf8 = text.toUtf8();
    pango_layout_set_text(layout, utf8.constData(), static_cast<int>(utf8.size()));
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    pango_font_description_free(description);
    return logical.width;
}

} // namespace quillmark::e2e
