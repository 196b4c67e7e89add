/*
 * Answers three independent questions about Qt; where the answer depends on the Qt version, the
 * preprocessor leaves one branch in each build.
 */
#include "QtPrivate.h"

#include <QGuiApplication>
#include <QPaintDevice>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QtGui/qguiapplication_platform.h>
#else
#include <qpa/qplatformnativeinterface.h>
#endif

QEvent::Type ScaleChangeEventType() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    return QEvent::DevicePixelRatioChange;
#else
    return QEvent::ScreenChangeInternal;
#endif
}

bool IsImageDevice(const QPaintDevice* device) {
    return device && device->devType() == QInternal::Image;
}

void* WaylandDisplay() {
    // The application must exist before its native interface is asked for, and the prefix also
    // accepts names such as wayland-egl.
    if (!qGuiApp || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return nullptr;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) && QT_CONFIG(wayland)
    auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
    return wayland ? static_cast<void*>(wayland->display()) : nullptr;
#elif QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Without Qt's wayland feature there is no interface type to query, so the result is null.
    return nullptr;
#else
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")) : nullptr;
#endif
}
