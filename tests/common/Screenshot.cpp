/*
 * Saves widget pictures only when LZ_SCREENSHOTS is set.
 */
#include "tests/common/Screenshot.h"

#include <QDir>
#include <QWidget>

void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("LZ_SCREENSHOTS");
    if (dir.isEmpty() || !widget)
        return;
    // Creates the folder, with any parents, before saving.
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
