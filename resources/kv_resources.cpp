#include "resources/kv_resources.h"

#include "resources/icon_pixels.h"

#include <QHash>
#include <QImage>
#include <QPixmap>

namespace kv {

QIcon buttonIcon(const QString& name)
{
    // Made once a name; a QIcon is shared, not copied.
    static QHash<QString, QIcon> made;
    if (const auto found = made.constFind(name); found != made.constEnd()) {
        return *found;
    }
    QIcon icon;
    for (const icon_pixels::Image& image : icon_pixels::images()) {
        if (name == QLatin1String(image.name)) {
            // The pixels stay where they are compiled; the pixmap copies them.
            const QImage pixels(reinterpret_cast<const uchar*>(image.argb), image.size, image.size,
                QImage::Format_ARGB32_Premultiplied);
            icon.addPixmap(QPixmap::fromImage(pixels));
        }
    }
    made.insert(name, icon);
    return icon;
}

} // namespace kv
