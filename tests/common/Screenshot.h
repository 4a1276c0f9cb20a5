#pragma once

#include <QString>

class QWidget;

// Saves a picture of widget as name.png into the folder LZ_SCREENSHOTS names,
// for a person to look at; nothing when it names none.
void saveScreenshot(QWidget *widget, const QString &name);
