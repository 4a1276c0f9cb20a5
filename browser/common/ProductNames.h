#pragma once

#include <QString>

// The application's title: the caption of its message boxes.
inline const QString AppTitle = QStringLiteral("岚舟Browser");
