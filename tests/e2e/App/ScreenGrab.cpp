// Xlib lives alone in this file: its macros clash with Qt's and GoogleTest's names.
#include "AppSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillmark::e2e {

QImage grabScreen(const QString& display, const QRect& area)
{
    Display* connection = XOpenDisplay(display.toLocal8Bit().constData());
    if (!connection)
        return {};
    QImage image;
    XImage* pixels = XGetImage(connection, DefaultRootWindow(connection), area.x(), area.y(),
                               static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (pixels) {
        image = QImage(area.width(), area.height(), QImage::Format_RGB32);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                image.setPixel(x, y, static_cast<QRgb>(XGetPixel(pixels, x, y)) | 0xff000000u);
        XDestroyImage(pixels);
    }
    XCloseDisplay(connection);
    return image;
}

} // namespace quillmark::e2e
