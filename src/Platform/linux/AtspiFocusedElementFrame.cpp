#include "Platform/linux/AtspiFocusedElementFrame.h"

#include <QGuiApplication>
#include <QScreen>

// The accessibility headers use names that Qt defines as macros.
#undef signals
#include <atspi/atspi.h>
#define signals Q_SIGNALS

namespace quillmark {

std::optional<QRect> AtspiFocusedElementFrame::focusedElementRect()
{
    AtspiAccessible* element = m_focus.focusedElement();
    if (!element)
        return std::nullopt;
    std::optional<QRect> frame;
    if (AtspiComponent* component = atspi_accessible_get_component_iface(element)) {
        GError* error = nullptr;
        AtspiRect* extents = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
        if (error) {
            g_error_free(error);
        } else if (extents && extents->width > 0 && extents->height > 0) {
            // The accessibility layer speaks in device pixels, windows are placed in Qt's.
            const QScreen* screen = QGuiApplication::primaryScreen();
            const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
            frame = QRectF(extents->x / ratio, extents->y / ratio, extents->width / ratio, extents->height / ratio).toRect();
        }
        g_free(extents);
        g_object_unref(component);
    }
    g_object_unref(element);
    return frame;
}

} // namespace quillmark
